// Decoding pictures through the imaging service: the process's factory, the two size rules, files
// as streams in memory, and the contacts' pictures. The Surface members that decode are declared
// in surface.h and defined in decode.cpp.
#pragma once

#include "platform/base/types.h"

class IImagingFactory;
class IStream;

// The process's imaging factory, created on first use and never released; null when the imaging
// service cannot be started.
IImagingFactory* GetImagingFactory();
IImagingFactory* CreateImagingFactory();

// True when the name ends in ".png", letters in either case.
bool IsPngName(LPCWSTR name);

// The file holds a picture the imaging service opens, of a size it can decode (its header is read,
// not its pixels).
bool PictureFileOpens(LPCWSTR path);

// The box's larger side becomes the picture's matching side (the other follows the aspect); for a
// square box the picture's larger side becomes the box side.
void ScaleToBox(int boxWidth, int boxHeight, int& w, int& h);

// The whole file as a stream over a memory block (negative on failure: the system error with the
// top bit set). Free it with ReleaseFileStream.
HRESULT LoadFileToStream(LPCWSTR path, IStream** stream);
void ReleaseFileStream(IStream* stream);
HRESULT GetStreamSize(IStream* stream, DWORD* size);

// A contact's file-as name (into nameOut, 260 characters, when it has one) and its picture as a
// stream, found through Pocket Outlook by its object id or, when oid is 0, by `number` with the
// FMCF_* `matchFlags`. The stream frees itself at its Release. E_FAIL without a match or picture.
constexpr int kContactNameChars = 260;
HRESULT OpenContactPicture(LONG oid, LPCWSTR number, DWORD matchFlags, LPWSTR nameOut,
                           IStream** picture);
