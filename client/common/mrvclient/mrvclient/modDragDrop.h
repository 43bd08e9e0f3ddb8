#pragma once
// The drag formats under which the camera manager puts a dragged camera or
// view; windows that take drops test for them.
#include <QString>

namespace mrv::client::modDragDrop {

inline constexpr const char* kCameraFormatName = "MORVANECAMERA";
inline constexpr const char* kViewFormatName = "MORVANEVR";

// Registers both formats (once per process; later calls change nothing).
void RegisterDragFormats();
// The registered MIME types; empty before RegisterDragFormats.
QString CameraFormat();
QString ViewFormat();

} // namespace mrv::client::modDragDrop
