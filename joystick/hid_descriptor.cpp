// Walks the items of a HID report descriptor, so that bytes inside an item's
// data are never taken for item prefixes.
#include "hid_descriptor.h"

bool hid_descriptor_has_report_ids(const unsigned char* descriptor, int size)
{
    int at = 0;
    while (at < size) {
        unsigned char prefix = descriptor[at];
        if (prefix == 0xFE) {
            // Long item: prefix, data size, tag, then the data.
            if (at + 1 >= size) return false;
            at += 3 + descriptor[at + 1];
            continue;
        }
        // Short item: bits 0-1 give the data size (3 means 4 bytes).
        int data_size = prefix & 0x03;
        if (data_size == 3) data_size = 4;
        // Global item, tag 8: Report ID.
        if ((prefix & 0xFC) == 0x84) return true;
        at += 1 + data_size;
    }
    return false;
}
