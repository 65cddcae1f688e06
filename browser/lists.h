// The folder list (the visible sub-folders of ListFolder) and the file list (every file of the
// request's type under BrowseFolder, grouped by folder), drawn through a ring of pre-rendered
// rows; the moves between folders and lists; the folder watch that refreshes the grid.
#pragma once

#include <string>
#include <vector>

#include "graphics/surface.h"
#include "platform/base/types.h"

constexpr int kRingSlots = 16;

struct ListEntry {
  std::u16string path;  // a folder path (folder list) or a file path (file list)
  bool hasSubfolders = false;
};

struct ListsState {
  std::vector<std::u16string> FolderNames;  // "\name"
  std::vector<std::u16string> TypedFolders;
  std::vector<std::u16string> TypedFiles;
  std::vector<ListEntry> DisplayList;
  std::vector<BYTE> AddedMarks;  // exception mode: the programs added during this request
  Surface Rows[kRingSlots];
  bool RowSubfolders[kRingSlots] = {};
  int PageRows = 0;
  int RingRows = 0;
  int RingStart = -1;  // -1: every slot rendered anew
  int TopIndex = 0;
  Surface ListHeader;
  bool TitlePressed = false;
  bool DonePressed = false;
  bool FolderRowPressed = false;
  bool FileRowPressed = false;
  RECT PressRect = {};
  bool WatchRegistered = false;
};

extern ListsState Lists;

// a before b: upper-case forms character by character, a prefix before the longer name.
bool CompareNames(const std::u16string& a, const std::u16string& b);
bool HasVisibleSubfolder(LPCWSTR path);
void LoadFolderList();
void LoadFileList();
void ShowFileList();
int SearchTypedFolders(LPCWSTR path);
void SetListScroll(int rows);
void DrawFolderList(int offset);
void DrawFileList(int offset);
void RegisterFolderWatch();
void DeregisterFolderWatch();

void OpenFolderFiles();
void BackToFolderList();
void SlideToBrowse();
// The folder list's back button: the parent folder.
void ShowParentFolder();

// Pen handling of the lists with no menu or popup open; true when the pen-down starts a drag.
void FolderListPenDown(int x, int y);
void FileListPenDown(int x, int y);
void FolderListTap(int x, int y);
void FileListTap(int x, int y);
void ClearListPresses();
