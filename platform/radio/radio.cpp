/*
 * Lists the device's radios as a linked list, switches one of them and frees the list. The caller
 * holds the nodes from RadioGetDevices until it passes the head to RadioFreeDevices.
 */
#include "platform/radio/radio.h"

#include "platform/base/strings.h"
#include "platform/ipc/client.h"

namespace {

// Allocated with new[], to match the delete[] in RadioFreeDevices.
LPWSTR Copy(const std::u16string& text) {
  auto* copy = new WCHAR[text.size() + 1];
  wcscpy_s(copy, text.size() + 1, text.c_str());
  return copy;
}

}  // namespace

HRESULT RadioGetDevices(RDD** devices, DWORD) {
  if (!devices) return E_INVALIDARG;
  *devices = nullptr;
  auto reply = ipc::Call<ipc::RadioList>({});
  if (reply.error) return E_FAIL;
  // Points at the link to fill, first *devices and then the last node's pNext, so the reply's
  // order is kept and an empty reply leaves null.
  RDD** next = devices;
  for (const ipc::Radio& r : reply.radios) {
    *next = new RDD{Copy(r.name), Copy(r.name), r.state, r.state, RADIODEVTYPE(r.type), nullptr};
    next = &(*next)->pNext;
  }
  return S_OK;
}

HRESULT RadioChangeState(RDD* device, DWORD state, DWORD save) {
  if (!device || state > 1) return E_INVALIDARG;
  // The radio is chosen by its type, not its name.
  if (ipc::Call<ipc::RadioSet>({uint32_t(device->DeviceType), state, save != 0}).error)
    return E_FAIL;
  device->dwState = device->dwDesired = state;
  return S_OK;
}

HRESULT RadioFreeDevices(RDD* devices) {
  while (devices) {
    // Read before the node that holds it is deleted.
    RDD* next = devices->pNext;
    delete[] devices->pszDeviceName;
    delete[] devices->pszDisplayName;
    delete devices;
    devices = next;
  }
  return S_OK;
}

HRESULT RadioRefresh() { return S_OK; }
