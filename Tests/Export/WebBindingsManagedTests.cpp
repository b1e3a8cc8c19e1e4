// Scripts making web requests against a real server on 127.0.0.1 and opening the bundles they
// bring, loading resources, reading text assets and calling the inert networking classes.
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/VorbisStream.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Export/NetworkingBindings.h"
#include "Runtime/Export/WWWBindings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/OpenURL.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Misc/WWW.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectLink.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Tests/Audio/Support/AudioTestSupport.h"
#include "Tests/Export/Support/ManagedCall.h"
#include "Tests/Misc/MiscTestSupport.h"
#include "Tests/Misc/Support/BundleTestSupport.h"
#include "Tests/Misc/Support/LocalWebServer.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ManagedRuntime.h"
#include "Tests/Support/SceneSupport.h"
#include "Tools/AssetWriter/CompressedAudio.h"

#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>
#include <mono/metadata/reflection.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace
{
// Drives the WebApi script class through Call, Text, Bool and Value, and compares the answers with
// the native objects behind the script ones. Small helpers turn C++ strings, lists and type names
// into the Mono objects those calls take. The fixture serves its temporary folder over a local
// HTTP server, so a test can write a file there and ask for it by URL. A request runs on its own
// after it is made, so Finished has to block on it before a test relies on its data. LogCapture
// objects are opened just before the step whose messages count.
MonoObject* Str(const std::string& text)
{
    return reinterpret_cast<MonoObject*>(MonoStringNew(text));
}

MonoArray* Strings(const std::vector<std::string>& texts)
{
    MonoArray* array = mono_array_new(mono_domain_get(), mono_get_string_class(), texts.size());
    // mono_array_setref stores through the collector's write barrier, which a plain pointer store
    // into a managed array would bypass.
    for (size_t i = 0; i < texts.size(); ++i)
        mono_array_setref(array, i, MonoStringNew(texts[i]));
    return array;
}

// The length comes from the string's size, not from a terminator, so zero bytes inside the data
// are carried over too.
MonoArray* ByteArray(const std::string& bytes)
{
    return CreateStructArray(bytes.data(), int(bytes.size()), mono_get_byte_class());
}

// Builds what typeof gives in a script. The name is given without its namespace and has to be a
// class of HalvoEngine in the first assembly image.
MonoObject* TypeOf(const char* name)
{
    MonoClass* klass = mono_class_from_name(GetMonoManager()->GetAssemblyImage(0), "HalvoEngine", name);
    return reinterpret_cast<MonoObject*>(mono_type_get_object(mono_domain_get(), mono_class_get_type(klass)));
}

// The native request of a script's WWW, waited for.
WWW* Finished(MonoObject* request)
{
    WWW* native = static_cast<WWW*>(GetValueWrapperPtr(request));
    // A script object without a native request has nothing to wait for; the caller gets the null
    // back.
    if (native != nullptr)
        native->BlockUntilDone();
    return native;
}
} // namespace

class WebBindings : public BundleFixture, protected TestScriptCalls
{
public:
    WebBindings() : TestScriptCalls("WebApi") {}

protected:
    void SetUp() override
    {
        // The runtime's own objects come before the fixture's mark, which they must outlive.
        ASSERT_NE(EnsureManagedRuntime(), nullptr);
        BundleFixture::SetUp();
        // The server came up with the fixture's members, so setup only asks how that went. A fatal
        // failure here keeps the test body from running.
        ASSERT_TRUE(m_Server.IsRunning()) << m_Server.GetProblem();
        m_LiveRequests = WWW::GetLiveCount();
    }
    void TearDown() override
    {
        // Dropped script requests go with the collector; the test waits for none of them.
        BundleFixture::TearDown();
    }

    // Starts the request and returns without waiting. The path begins with a slash, as in
    // "/hello", and the server puts its own address before it.
    MonoObject* Get(const std::string& path) { return Call("Get", {Str(m_Server.Url(path))}); }

    // Declared before m_Server on purpose: members are built in order of declaration, and the
    // server's initializer reads this folder's path. Destruction runs the other way, so the server
    // goes before the folder it serves.
    TemporaryFolder m_Files;
    LocalWebServer m_Server{LocalWebServer::kHTTP, m_Files.GetPath()};
    int m_LiveRequests = 0;
};

TEST_F(WebBindings, ARequestGivesItsDataBytesSizeAndFactsAndSendsItsHeaderPairs)
{
    MonoObject* hello = Get("/hello");
    Finished(hello);
    EXPECT_TRUE(Bool("IsDone", {hello}));
    EXPECT_EQ(Text("Data", {hello}), "hello");
    EXPECT_EQ(Value<int>("ByteCount", {hello}), 5);
    EXPECT_EQ(Value<int>("Size", {hello}), 5);
    // Success is a null reference rather than an empty string, so the raw object is compared
    // instead of its text.
    EXPECT_EQ(Call("Error", {hello}), nullptr);
    EXPECT_EQ(Text("Facts", {hello}), m_Server.Url("/hello") + "|1|1");

    // An odd header array drops its last text.
    MonoObject* posted = Call("Post", {Str(m_Server.Url("/echo")), ByteArray("body!"),
        reinterpret_cast<MonoObject*>(Strings({"X-One", "1", "X-Two", "2", "X-Lost"}))});
    Finished(posted);
    const std::string echoed = Text("Data", {posted});
    // The newline on each side makes this match a whole header line; a value of "12" would not
    // pass for "1".
    EXPECT_NE(echoed.find("\nX-One: 1\n"), std::string::npos) << echoed;
    EXPECT_NE(echoed.find("\nX-Two: 2\n"), std::string::npos) << echoed;
    EXPECT_EQ(echoed.find("X-Lost"), std::string::npos) << echoed;
    // The five bytes of "body!" arrive as the declared length.
    EXPECT_NE(echoed.find("\nContent-Length: 5\n"), std::string::npos) << echoed;
    MonoObject* table = Call("PostWithTable", {Str(m_Server.Url("/echo")), ByteArray("x"), Str("X-Table"), Str("yes")});
    Finished(table);
    EXPECT_NE(Text("Data", {table}).find("\nX-Table: yes\n"), std::string::npos);

    // A GET with headers is refused at once, and says so.
    MonoObject* refused = Call("Post", {Str(m_Server.Url("/hello")), nullptr, reinterpret_cast<MonoObject*>(Strings({"X-One", "1"}))});
    // No Finished call comes before this, so the done flag must already be set when Post returns.
    EXPECT_TRUE(Bool("IsDone", {refused}));
    EXPECT_EQ(Text("Error", {refused}), kWWWErrCustomHeadersWithGET);
    // Reading the data of a failed request gives an empty string and logs the error at that
    // moment, so the capture has to be open before the read.
    LogCapture log;
    EXPECT_EQ(Text("Data", {refused}), "");
    EXPECT_TRUE(log.Contains(std::string("had the following error when downloading.\n") + kWWWErrCustomHeadersWithGET));
    // Let the requests go now rather than at a collection the process may not live to see.
    for (MonoObject* request : {hello, posted, table, refused})
        Call("Release", {request});
}

TEST_F(WebBindings, ADisposedRequestIsCancelledAndEveryOtherCallRaises)
{
    MonoObject* request = Get("/stall/100000");
    Call("Release", {request});
    // The error text can still be read after the release, unlike the calls tried in the loop
    // below.
    EXPECT_EQ(Text("Error", {request}), "WWW request was cancelled");
    // Numbers 0 to 13 pick the fourteen calls in turn. An int goes to a managed method by its
    // address, hence &call.
    for (int call = 0; call <= 13; ++call)
    {
        EXPECT_EQ(Text("OutcomeWhenReleased", {request, &call}), "System.NullReferenceException: WWW class has already been disposed.")
            << call;
    }
    // Disposing twice is harmless.
    Call("Release", {request});
}

TEST_F(WebBindings, TheBundleOfARequestIsOpenedOnceAndOtherDataHasNone)
{
    const std::vector<UInt8> file = BundleTest::SampleWebDataFile();
    // The server is already running; a file written into its folder now can be fetched under
    // /files/.
    TemporaryFolder::Write(m_Files.Join("sample.halvoweb"), std::string(file.begin(), file.end()));
    MonoObject* request = Get("/files/sample.halvoweb?piece=500");
    Finished(request);
    MonoObject* bundle = Call("Bundle", {request});
    ASSERT_NE(bundle, nullptr);
    // The same script object must come back, not a second one for the same bundle, so the pointers
    // are compared.
    EXPECT_EQ(Call("Bundle", {request}), bundle);
    MonoObject* crate = Call("MainAsset", {bundle});
    ASSERT_NE(crate, nullptr);
    // ClassID(Object) puts no narrower type on the lookup; that the main asset is a game object
    // shows only in the cast further down.
    Object* engineCrate = ResolveScriptObject(crate, ClassID(Object));
    ASSERT_NE(engineCrate, nullptr);
    EXPECT_EQ(engineCrate->GetName(), "Crate");
    // By path in any case; a game object stands for its component of the type asked for.
    EXPECT_EQ(Call("BundleLoad", {bundle, Str("ASSETS/crate"), TypeOf("GameObject")}), crate);
    MonoObject* transform = Call("BundleLoad", {bundle, Str("assets/crate"), TypeOf("Transform")});
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(ResolveScriptObject(transform, ClassID(Object)), static_cast<Halvo::GameObject*>(engineCrate)->QueryComponent<Transform>());
    // A path the bundle does not hold gives null, even when the type asked for is the widest one.
    EXPECT_EQ(Call("BundleLoad", {bundle, Str("assets/nothing"), TypeOf("Object")}), nullptr);
    MonoArray* texts = reinterpret_cast<MonoArray*>(Call("BundleLoadAll", {bundle, TypeOf("TextAsset")}));
    EXPECT_EQ(MonoArrayLengthOrZero(texts), 3);

    // Unloaded with its objects: the crate goes too.
    const int crateID = engineCrate->GetInstanceID();
    bool all = true;
    Call("Unload", {bundle, &all});
    // After the unload engineCrate points at a destroyed object, so the check goes by the instance
    // ID saved beforehand.
    EXPECT_EQ(Object::IDToPointer(crateID), nullptr);

    MonoObject* plain = Get("/hello");
    Finished(plain);
    LogCapture log;
    // A finished download that is no bundle gives null and a logged message, not an exception.
    EXPECT_EQ(Call("Bundle", {plain}), nullptr);
    EXPECT_TRUE(log.Contains("Failed to load asset bundle"));
    Call("Release", {request});
    Call("Release", {plain});
}

TEST_F(WebBindings, SoundsTexturesAndTheWebPlayersFilesFromARequest)
{
    MonoObject* request = Get("/bytes/64");
    Finished(request);
    MonoObject* clip = Call("Clip", {request});
    ASSERT_NE(clip, nullptr);
    AudioClip* engineClip = static_cast<AudioClip*>(ResolveScriptObject(clip, ClassID(AudioClip)));
    ASSERT_NE(engineClip, nullptr);
    EXPECT_EQ(engineClip->GetStreamType(), AudioClip::kDownloadStream);
    // The clip is named after the last part of the request's address, here the 64 of "/bytes/64".
    EXPECT_EQ(engineClip->GetName(), "64");
    // Bytes that are no Ogg Vorbis give no clip.
    LogCapture log;
    EXPECT_EQ(Call("Ogg", {request}), nullptr);
    MonoObject* texture = Call("Texture", {request});
    // Only that a Texture2D stands behind the result is checked, not what it shows.
    EXPECT_NE(ResolveScriptObject(texture, ClassID(Texture2D)), nullptr);
    Call("LoadHalvoWeb", {request});
    EXPECT_TRUE(log.Contains("Requested loading halvo web file " + m_Server.Url("/bytes/64") + ". This will only be loaded in the web player."));
    DestroyObject(engineClip);
    Call("Release", {request});
}

// Each case plays a differently damaged or chained file through a script, then checks the clip's
// length against bounds and against a separate full decode, and checks that the trouble was logged
// a single time under the clip's name.
TEST_F(WebBindings, AnOggVorbisFileCutShortWithAHoleLostPagesOrALinkLeftOutGivesAClipNamedOnce)
{
    // Four seconds of 440 Hz in stereo, then copies cut to two thirds, with 150 zero bytes in
    // the middle, with a page lost whole from the middle, and with a mono link chained after it.
    std::vector<SInt16> tone(size_t(4 * 44100) * 2);
    // The samples are interleaved stereo, so i / 2 is the frame and both channels of a frame get
    // the same value. The 352800 samples make 176400 frames, which is four seconds at 44100 Hz.
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = SInt16(std::lround(16000.0 * std::sin(2.0 * M_PI * 440.0 * double(i / 2) / 44100.0)));
    const std::vector<UInt8> ogg = EncodeOggVorbis(tone, 2, 44100, 0.9f);
    std::vector<UInt8> holed = ogg;
    std::fill(holed.begin() + std::ptrdiff_t(ogg.size() / 2), holed.begin() + std::ptrdiff_t(ogg.size() / 2 + 150), 0);
    const std::vector<AudioTest::OggPage> pages = AudioTest::OggPages(ogg);
    const std::vector<UInt8> pageLost = AudioTest::WithoutOggPages(ogg, {pages.size() / 2});
    std::vector<UInt8> chained = ogg;
    // Streams that share an Ogg file are told apart by serial number, so the second tone gets one
    // of its own. That matters most once its pages are interleaved with the first tone's.
    const std::vector<UInt8> mono
        = AudioTest::WithOggSerial(EncodeOggVorbis(AudioTest::SineSamples(660.0f, 1.0f, 22050, 0.5f, 1), 1, 22050, 0.4f), 0x1234);
    chained.insert(chained.end(), mono.begin(), mono.end());
    // Two tones interleaved, the third page of each damaged; and the tone chained to a link of
    // another codec and the tone again, which plays on.
    const std::vector<UInt8> twoTones = AudioTest::MultiplexedOgg({AudioTest::WithOggPageDamaged(ogg, 2), AudioTest::WithOggPageDamaged(mono, 2)});
    std::vector<UInt8> thenOpus = ogg;
    // An Ogg link's codec shows in its first packet, and "OpusHead" marks this one as Opus. The
    // explicit lengths count the bytes of each header packet: eight letters and two more bytes
    // make 10.
    const std::vector<UInt8> opus = AudioTest::OggStreamOfPackets(0x0905, {std::string("OpusHead\1\2", 10), std::string("OpusTags", 8), "a packet"});
    thenOpus.insert(thenOpus.end(), opus.begin(), opus.end());
    // The same four seconds once more, under a new serial number so that they form a third link
    // rather than more pages of the first.
    const std::vector<UInt8> again = AudioTest::WithOggSerial(ogg, 0x4321);
    thenOpus.insert(thenOpus.end(), again.begin(), again.end());
    // One row for each file: the name it is stored under, its bytes, the text the log must hold
    // after "holds ", and the limits of the clip's length.
    const struct
    {
        const char* name;
        std::vector<UInt8> bytes;
        const char* damage;
        // Both limits are in seconds and exclusive. The chained file stays at four seconds because
        // its mono link differs in format and adds nothing; the file with the Opus link reaches
        // eight, from the four-second tone on either side of it.
        float shortest;
        float longest;
    } cases[] = {
        {"cut.ogg", std::vector<UInt8>(ogg.begin(), ogg.begin() + std::ptrdiff_t(ogg.size() * 2 / 3)), "Ogg Vorbis data damaged at byte", 1.0f,
            3.5f},
        {"holed.ogg", holed, "Ogg Vorbis data damaged at byte", 1.0f, 3.5f},
        {"page-lost.ogg", pageLost, "Ogg Vorbis data damaged at byte", 2.0f, 3.99f},
        {"chained.ogg", chained, "2 chained Ogg Vorbis streams, of which stream 2 has 1 channel at 22050 Hz where the first has 2 channels at 44100 Hz",
            3.99f, 4.01f},
        {"two-tones.ogg", twoTones, "Ogg Vorbis data damaged at byte", 2.0f, 3.99f},
        {"then-opus.ogg", thenOpus, "3 chained Ogg streams, of which stream 2 is Opus, not Vorbis, so it is left out", 7.99f, 8.01f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = m_Files.Join(c.name);
        TemporaryFolder::Write(path, std::string(c.bytes.begin(), c.bytes.end()));
        // The file is read straight from disk by a file address, not through the local server.
        MonoObject* request = Call("Get", {Str("file://" + path)});
        Finished(request);
        // Opened after the download has finished, so the messages counted below come from making
        // the clip and from the decode that follows.
        LogCapture log;
        MonoObject* clip = Call("Ogg", {request});
        ASSERT_NE(clip, nullptr);
        AudioClip* engineClip = static_cast<AudioClip*>(ResolveScriptObject(clip, ClassID(AudioClip)));
        ASSERT_NE(engineClip, nullptr);
        EXPECT_EQ(engineClip->GetFormat(), AudioClip::kFormatOggVorbis);
        EXPECT_GT(engineClip->GetLength(), c.shortest);
        EXPECT_LT(engineClip->GetLength(), c.longest);
        // The length is what plays: what the whole decode gives.
        std::vector<UInt8> pcm;
        int format = 0, frequency = 0;
        // Decodes the same bytes without going through the clip, as an independent measure of how
        // much sound they hold.
        ASSERT_TRUE(VorbisStream::Decompress(c.bytes.data(), int(c.bytes.size()), pcm, format, frequency));
        // A frame is four bytes, two channels of 16 bits. An undamaged four-second tone would give
        // 705600 bytes, so 176400 frames and a length of 4.0; the tolerance is about four frames.
        EXPECT_NEAR(engineClip->GetLength(), float(pcm.size() / 4) / 44100.0f, 1e-4f);
        // One message for the whole case: the clip's report, with nothing added by the separate
        // decode above. Damage found at several places must therefore not be reported again and
        // again.
        ASSERT_EQ(log.Count(), 1u) << testing::PrintToString(log.Messages());
        EXPECT_NE(log.Reports()[0].message.find(std::string("AudioClip '") + c.name + "' holds " + c.damage), std::string::npos)
            << log.Reports()[0].message;
        EXPECT_EQ(log.Reports()[0].context, engineClip);
        DestroyObject(engineClip);
        Call("Release", {request});
    }
}

TEST_F(WebBindings, TheSynchronousFetchReadsFilesAndGivesNothingForUnfinishedDownloads)
{
    const std::string path = m_Files.Join("note.txt");
    TemporaryFolder::Write(path, "a note");
    EXPECT_EQ(Text("Fetch", {Str("file://" + path)}), "a note");
    LogCapture log;
    // The stalled download cannot be complete when its text is read, so the script gets an empty
    // string and a message instead of waiting for the rest.
    EXPECT_EQ(Text("Fetch", {Str(m_Server.Url("/stall/100000"))}), "");
    EXPECT_TRUE(log.Contains("has not completed the download yet"));
}

TEST_F(WebBindings, ResourcesLoadByLowerCasedPathAndTypeAndFoldersLoadWhole)
{
    ResourceManager* resources = new ResourceManager(kCreateObjectDefault);
    resources->Reset();
    Halvo::GameObject* ball = &CreateGameObject("Ball", "Transform", nullptr);
    ASSERT_NE(ball->QueryComponent<Transform>(), nullptr);
    TextAsset* notes = new TextAsset(kCreateObjectDefault);
    notes->Reset();
    notes->SetName("Notes");
    TextAsset* other = new TextAsset(kCreateObjectDefault);
    other->Reset();
    resources->AddResource("balls/ball", ball);
    resources->AddResource("balls/notes", notes);
    resources->AddResource("ballsy/other", other);
    // The test's manager takes the place of the current one, which is kept so that it can be put
    // back at the end.
    Object* previous = GetManagerContext().m_Managers[ManagerContext::kResourceManager];
    GetManagerContext().m_Managers[ManagerContext::kResourceManager] = resources;

    // The entry was added as "balls/ball"; the capitals in the request must not matter.
    EXPECT_EQ(Call("Load", {Str("Balls/Ball"), TypeOf("GameObject")}), Twin(ball));
    EXPECT_EQ(Call("Load", {Str("balls/ball"), TypeOf("Transform")}), Twin(ball->QueryComponent<Transform>()));
    // The path exists, but the ball is no text asset and has no component that is one, so the type
    // check leaves nothing.
    EXPECT_EQ(Call("Load", {Str("balls/ball"), TypeOf("TextAsset")}), nullptr);
    // The folder covers its own entries, not one whose name merely starts the same; a game object
    // brings its component of the type.
    EXPECT_EQ(MonoArrayLengthOrZero(reinterpret_cast<MonoArray*>(Call("LoadAll", {Str("BALLS"), TypeOf("TextAsset")}))), 1);
    // An empty path covers the whole set, so both Notes and the asset under "ballsy" are found.
    EXPECT_EQ(MonoArrayLengthOrZero(reinterpret_cast<MonoArray*>(Call("LoadAll", {Str(""), TypeOf("TextAsset")}))), 2);
    // Two entries lie under "balls" but three objects come back: the notes, the ball, and the
    // ball's Transform, which is an Object as well.
    EXPECT_EQ(MonoArrayLengthOrZero(reinterpret_cast<MonoArray*>(Call("LoadAll", {Str("balls"), TypeOf("Object")}))), 3);
    MonoArray* transforms = reinterpret_cast<MonoArray*>(Call("LoadAll", {Str("balls"), TypeOf("Transform")}));
    ASSERT_EQ(MonoArrayLengthOrZero(transforms), 1);
    EXPECT_EQ(mono_array_get(transforms, MonoObject*, 0), Twin(ball->QueryComponent<Transform>()));
    // The outcome reads as the exception's type, a colon and its message; here the message is
    // empty.
    for (int which : {0, 1})
        EXPECT_EQ(Text("LoadOutcome", {&which}), "System.NullReferenceException: ");

    LogCapture log;
    // The editor calls return normally in the player and only log that they do nothing there,
    // SaveAsset twice and AddAssetToSameFile once.
    EXPECT_EQ(Text("EditorOnly", {Twin(notes)}), "True");
    EXPECT_EQ(log.CountContaining("SaveAsset is not supported in the player!"), 2);
    EXPECT_EQ(log.CountContaining("AddAssetToSameFile is not supported in the player!"), 1);

    // The old manager goes back before the test's own is destroyed, so the slot does not point at
    // a dead object in between.
    GetManagerContext().m_Managers[ManagerContext::kResourceManager] = previous;
    DestroyObject(resources);
}

TEST_F(WebBindings, TextAssetsGiveTextToTheFirstZeroAndEveryByte)
{
    const struct
    {
        // The row with a zero in the middle gives its length, 6 + 1 + 5 = 12, because a string
        // built from the bare literal would end at "before".
        std::string stored;
        // What the script should read as text: everything up to the first zero, well-formed UTF-8
        // unchanged, and an empty string when the bytes are not valid UTF-8.
        const char* text;
    } cases[] = {
        {std::string("before\0after", 12), "before"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},
        {"bad \xff\xfe bytes", ""},
    };
    for (const auto& c : cases)
    {
        TextAsset* asset = new TextAsset(kCreateObjectDefault);
        asset->Reset();
        asset->SetScript(c.stored);
        EXPECT_EQ(Text("Text", {Twin(asset)}), c.text);
        MonoArray* bytes = reinterpret_cast<MonoArray*>(Call("Bytes", {Twin(asset)}));
        ASSERT_EQ(size_t(MonoArrayLengthOrZero(bytes)), c.stored.size());
        // Compared with an explicit size, so the bytes after a zero count too: the first row must
        // give back all 12, though its text stops at 6.
        EXPECT_EQ(std::string(mono_array_addr(bytes, char, 0), c.stored.size()), c.stored);
        DestroyObject(asset);
    }
    TextAsset* gone = new TextAsset(kCreateObjectDefault);
    gone->Reset();
    // The script object is taken while the asset still lives, then outlives it; reading through it
    // must raise.
    MonoObject* twin = Twin(gone);
    DestroyObject(gone);
    EXPECT_EQ(Text("TextOutcome", {twin}), "System.NullReferenceException: ");
}

TEST_F(WebBindings, NetworkingGivesItsFixedAnswers)
{
    EXPECT_EQ(Text("NetworkAnswers", {}), "127.0.0.1|127.0.0.1|dummy-system-address|dummy-system-address|False|0|0|0|0|127.0.0.1|[]");
    EXPECT_TRUE(Bool("FreshHostLists", {}));
    // The text after the bar is the script's result. It stays "unset" when the call raises, and
    // becomes "null" when the call returns without having made anything, as with the prefab below.
    EXPECT_EQ(Text("InstantiateOutcome", {nullptr}), "System.NullReferenceException: |unset");
    Halvo::GameObject* prefab = NewGameObject("Prefab");
    std::vector<int> before;
    // Counted with the prefab already made, so an equal count afterwards shows that no copy of it
    // was left in the scene.
    Object::FindAllDerivedObjects(ClassID(GameObject), &before);
    EXPECT_EQ(Text("InstantiateOutcome", {Twin(prefab)}), "|null");
    std::vector<int> after;
    Object::FindAllDerivedObjects(ClassID(GameObject), &after);
    EXPECT_EQ(after.size(), before.size());
    EXPECT_EQ(Text("BitStreamOutcome", {}), "System.NullReferenceException: ");
    // A stream the network layer would have made: a stored boolean of 5 reads back as 1.
    MonoClass* bitStreamClass = mono_class_from_name(GetMonoManager()->GetAssemblyImage(0), "HalvoEngine", "BitStream");
    // mono_object_new allocates the object without running its constructor, so the native pointer
    // can be filled in by hand.
    MonoObject* stream = mono_object_new(mono_domain_get(), bitStreamClass);
    // The stream only needs some pointer that is not null; the address of this local does.
    int native = 0;
    SetValueWrapperPtr(stream, &native);
    // 5 and -1 both turn into 1 and 0 stays 0, so the value is tested for being nonzero, not for
    // its sign or its lowest bit alone.
    for (const int stored : {5, 0, -1})
    {
        int value = stored;
        BitStream_CUSTOM_Serializeb(stream, &value);
        EXPECT_EQ(value, stored != 0 ? 1 : 0) << stored;
    }
    // Cleared before the local goes out of scope, so the script object is not left with an address
    // into a finished call.
    SetValueWrapperPtr(stream, nullptr);
    // A ping never finishes; once released it reads as nothing instead of freed memory.
    EXPECT_EQ(Text("PingFacts", {Str("10.0.0.7")}), "False|-1|10.0.0.7|False|-1|[]");
}

TEST_F(WebBindings, OpeningAnAddressGoesToTheHandler)
{
    // Static because the lambda below captures nothing and can reach the list only that way. It
    // lives on between runs in one process, so it is emptied first.
    static std::vector<std::string> opened;
    opened.clear();
    static const OpenURLHooks kOpener = {[](const std::string& url) { opened.push_back(url); }};
    SetOpenURLHooks(&kOpener);
    Call("OpenURL", {Str("https://example.invalid/a b")});
    // The handler is taken out before the check, so addresses opened by later tests do not land in
    // this list. The space in the address must arrive as it was given.
    SetOpenURLHooks(nullptr);
    EXPECT_EQ(opened, std::vector<std::string>({"https://example.invalid/a b"}));
}
