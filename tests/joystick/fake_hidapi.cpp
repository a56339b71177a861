// The hidapi calls the Windows backend makes, over plain files: a "device"
// opens the way hidapi opens one on Windows (read and write access, shared
// for reading and writing), and a read returns the file's bytes from its
// start. The backend's own open can so be tested against files that other
// handles hold, without any HID device.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <hidapi.h>

struct hid_device_ {
    HANDLE handle;
};

int fake_hidapi_opens = 0;  // calls of hid_open_path so far

int HID_API_EXPORT HID_API_CALL hid_init(void) { return 0; }

struct hid_device_info HID_API_EXPORT* HID_API_CALL hid_enumerate(unsigned short, unsigned short) {
    return nullptr;
}

void HID_API_EXPORT HID_API_CALL hid_free_enumeration(struct hid_device_info*) {}

HID_API_EXPORT hid_device* HID_API_CALL hid_open_path(const char* path) {
    ++fake_hidapi_opens;
    HANDLE handle = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    return new hid_device_{handle};
}

int HID_API_EXPORT HID_API_CALL hid_read(hid_device* device, unsigned char* data, size_t length) {
    DWORD count = 0;
    SetFilePointer(device->handle, 0, nullptr, FILE_BEGIN);
    if (!ReadFile(device->handle, data, DWORD(length), &count, nullptr)) return -1;
    return int(count);
}
