#pragma once
// The sample bundle written by the data builder into a folder of its own and opened in the test's
// process as the player opens it, for tests that look at what the sample holds.
#include "Tests/PlatformDependent/LinuxPlayer/Support/ChildProcess.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

class PathNamePersistentManager;

class OpenedSampleBundle
{
public:
    // Writes the bundle with the data builder's options, starts the engine with the graphics
    // capabilities filled (shaders parse against them, as in the player) and remaps the built-in
    // resources into the bundle.
    explicit OpenedSampleBundle(const std::vector<std::string>& builderOptions = {});
    // Closes it; the written bundle goes with it.
    ~OpenedSampleBundle();
    OpenedSampleBundle(const OpenedSampleBundle&) = delete;
    OpenedSampleBundle& operator=(const OpenedSampleBundle&) = delete;

    // False when the data builder failed; its output is then in GetBuilderOutput().
    bool IsOpen() const { return m_Open; }
    const std::string& GetBuilderOutput() const { return m_BuilderOutput; }
    const std::string& GetPath() const { return m_Path; }

    // Starts the bundle's data as the player does from its "Data" folder: settings and input, the
    // global managers, the portrait window the host reports, the first level. "" or what failed.
    std::string LoadFirstLevel();
    // Destroys whatever was made while it was open, game objects first, empties the manager slots
    // they held and puts the working folder back; the written bundle stays for other programs.
    void Close();

private:
    TemporaryFolder m_Folder;
    std::string m_Path;
    std::string m_BuilderOutput;
    bool m_Open = false;
    std::set<int> m_ObjectsBefore;
    std::string m_OldDirectory;
    std::unique_ptr<PathNamePersistentManager> m_Manager;
};
