#pragma once
// Temporary folders of the test programs, benchmarks and fuzz programs.
//
// How to get one:
//     TemporaryFolder folder("scenes");        // a fresh, empty folder, removed with all in it when
//     const std::string path = folder.Join("a.asset");   // `folder` goes; paths inside it
//     const std::string kept = MakeTestFolder("runtime"); // one that lasts to the program's end
// Make no temporary file or folder any other way: no mkdtemp, mkstemp, tmpfile or tmpnam, no path
// built from "/tmp", $TMPDIR or testing::TempDir().
//
// Why: every one of them lies inside the run folder of the program, the only thing made directly in
// $TMPDIR (or /tmp when it is unset), which the process that made it removes at its exit, whatever
// its tests left there. A death test's child is started anew and often ends before its fixture's
// tear-down; it finds its parent's run folder in HALVO_TEST_RUN_FOLDER, makes its folders there,
// and leaves them to the parent. testing::TempDir() and, without a session's runtime folder,
// PulseAudio's files name the run folder as well. googletest's captures of the standard output
// and error are made in /tmp whatever TMPDIR says: a death test's child must not capture, as it
// ends before it could give its capture back.
#include <string>

// The run folder of this test program: made on the first call (test programs make it before their
// first case), or the parent's when this is one of its death tests' children. Empty when it could
// not be made, which has been said on the standard error.
const std::string& GetTestRunFolder();

// A new, empty folder inside the run folder, named after `name`; empty when it could not be made.
std::string MakeTestFolder(const std::string& name);

// Removes the run folder with everything in it when this process made it. System calls alone, no
// allocation: a watchdog ending a hung program calls it while another thread may hold the
// allocator's lock.
void RemoveOwnTestRunFolder();

// A fresh folder of the test's own inside the run folder, removed with everything in it at the end.
class TemporaryFolder
{
public:
    explicit TemporaryFolder(const std::string& name = "folder");
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    // Empty when the folder could not be made.
    const std::string& GetPath() const { return m_Path; }
    std::string Join(const std::string& name) const { return m_Path + "/" + name; }

    // A whole file's bytes (empty when it cannot be read), and a file written with exactly these.
    static std::string Contents(const std::string& path);
    static void Write(const std::string& path, const std::string& contents);

private:
    std::string m_Path;
};
