// The roots of the album's folder trees and the folders where the system mounts removable volumes. The mount roots
// are the one list of the program (the main window's folder watcher watches the same folders): /media/<user>,
// /run/media/<user> and /mnt, each with a final "/". The folder trees show two roots: the user's home folder and the
// first mount root that exists (the first of the list when none does). Paths end in "/".
// Threads: RootFolderPaths fills its list on first use; call it first on the main thread.
#pragma once

#include <string>
#include <vector>

// The mount roots for a user name, whether they exist or not.
std::vector<std::wstring> MountRootFolders(const std::wstring& szUser);
// The roots of this user's folder trees, in order: the home folder and the volumes root.
std::vector<std::wstring> DefaultRootFolders();
// The roots every folder tree of the program shares: DefaultRootFolders, taken once and never changed afterwards.
const std::vector<std::wstring>& RootFolderPaths();
