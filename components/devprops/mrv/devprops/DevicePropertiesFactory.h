#pragma once
// Every program that loads I/O device records calls this once at start, so
// that each record's DevProps() answers with the model's numbering, icon
// and administration page (from the device-model library) instead of the
// bare brand and model the database components keep on their own.
namespace mrv::devprops {

void InstallDevicePropertiesFactory();

} // namespace mrv::devprops
