// Opening addresses: http, https and mailto addresses go to the desktop's opener as its one
// argument, never through a shell; anything else is left alone; a host may take them itself.
#include "Runtime/Misc/OpenURL.h"
#include "Tests/Misc/MiscTestSupport.h"
#include "Tests/Misc/Support/LocalWebServer.h"
#include "Tests/Support/TestProgram.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sys/stat.h>
#include <thread>

TEST(OpeningAddresses, TheOpenerGetsTheAddressAsItsOneArgument)
{
    // A stand-in opener first on the path, writing down how many arguments it got and the first.
    TemporaryFolder folder;
    const std::string record = folder.Join("opened");
    const std::string opener = folder.Join("xdg-open");
    TemporaryFolder::Write(opener, "#!/bin/sh\nprintf '%s\\n%s\\n' \"$#\" \"$1\" >> '" + record + "'\n");
    chmod(opener.c_str(), 0755);
    const char* path = std::getenv("PATH");
    ScopedEnvironmentVariable searched("PATH", folder.GetPath() + ":" + (path != nullptr ? path : "/usr/bin:/bin"));

    const std::string tricky = "https://example.invalid/a b?c=1&d=$(touch " + folder.Join("ran") + ");e";
    const struct
    {
        std::string url;
        bool opened;
    } cases[] = {
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https://example.invalid/line\nbreak", false},
        {"", false},
        {tricky, true},
        {"HTTP://example.invalid/", true},
        {"mailto:someone@example.invalid", true},
    };
    std::string expected;
    for (const auto& c : cases)
    {
        EXPECT_EQ(IsOpenableURL(c.url), c.opened) << c.url;
        OpenURL(c.url);
        if (c.opened)
        {
            expected += "1\n" + c.url + "\n";
            // The opener runs on its own; each is awaited so that the record keeps their order.
            while (TemporaryFolder::Contents(record) != expected && Halvo::SecondsLeftToWait() > 0.0)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    EXPECT_EQ(TemporaryFolder::Contents(record), expected);
    struct stat info;
    EXPECT_NE(stat(folder.Join("ran").c_str(), &info), 0) << "a shell ran the address";
}

TEST(OpeningAddresses, AHandlerTakesEveryAddress)
{
    static std::vector<std::string> taken;
    taken.clear();
    static const OpenURLHooks kTaker = {[](const std::string& url) { taken.push_back(url); }};
    SetOpenURLHooks(&kTaker);
    OpenURL("file:///anything");
    OpenURL("https://example.invalid/");
    SetOpenURLHooks(nullptr);
    EXPECT_EQ(taken, std::vector<std::string>({"file:///anything", "https://example.invalid/"}));
}
