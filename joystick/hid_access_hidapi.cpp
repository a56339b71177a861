// HID device access on hidapi's hidraw backend.
