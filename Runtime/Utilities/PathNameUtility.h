#pragma once
// Path names as plain strings with "/" as the only separator; nothing here touches the disk.
#include <string>

// a joined to b with exactly one separator between them where either side has one.
void AppendPathNameImpl(const std::string& a, const std::string& b, char separator, std::string& out);
std::string AppendPathName(const std::string& a, const std::string& b);

std::string GetLastPathNameComponent(const std::string& path);
std::string DeleteLastPathNameComponent(const std::string& path);
std::string DeletePathNameExtension(const std::string& path);

// True when prefix names path itself or a folder above it, ignoring the case of ASCII letters.
bool StartsWithPath(const std::string& path, const std::string& prefix);

// Why a file name read from data, looked up from the absolute folder, would name something outside
// it: "is empty", "holds a zero byte", "climbs out of its folder with '..'", "is an absolute path
// outside its folder"; empty when it names a file inside the folder ("." and empty components are
// harmless, and so is an absolute path into the folder). Symbolic links are not followed: what
// lies in the folder is its owner's.
std::string DescribeNameLeavingFolder(const std::string& name, const std::string& folder);
