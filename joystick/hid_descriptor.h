// Reading a HID report descriptor: whether the device numbers its reports.
// A device that does puts the report ID before every input report; one that
// does not sends bare reports, and a reader has to supply the ID 0 itself.
#pragma once

// True if the descriptor holds a Report ID item.
bool hid_descriptor_has_report_ids(const unsigned char* descriptor, int size);
