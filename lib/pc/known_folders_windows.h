// The user's own folders on Windows. Windows only, private to lib/pc.
#pragma once

#include <filesystem>
#include <optional>

namespace pc::windows {

// The user's local application data: %LOCALAPPDATA% when it names an absolute
// folder (the environment can point a test or a portable setup elsewhere, as
// XDG_DATA_HOME does on Linux), else the known folder; none when neither.
std::optional<std::filesystem::path> LocalAppData();

// The user's Pictures known folder; none when the system names none.
std::optional<std::filesystem::path> PicturesFolder();

// Whether this user (or the group the user's new files belong to, an
// administrator's) owns what the handle is open on.
bool OwnedByThisUser(void* handle);

// A DACL that lets only this user in, for a folder or file made with it; null when it cannot be had.
void* OnlyThisUser();

}  // namespace pc::windows
