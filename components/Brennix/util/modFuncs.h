#pragma once
// Stateless helpers: values picked out of the answers cameras give to web
// requests, and the folder of the running program.
#include <QString>

#include <cstdint>

namespace mrv::brennix::modFuncs {

// The value after `Separator` following the first occurrence of `Key` in
// `Text` (both found without regard to case), up to the end of that line,
// without carriage returns; "" when either is missing. An empty key matches
// at the start.
QString GetParam(const QString& Text, const QString& Key, const QString& Separator);
// The text of the element `ElementName` (exact name) of the DeviceBasicInfo
// element of a DeviceInfo answer: 0 and the text, or -1 and "" when the
// answer is no such document or lacks either element.
std::int16_t GetDeviceInfoValue(const QString& Xml, QString& Value, const QString& ElementName);
// The text with every tag ("<" to the next ">") removed; a "<" without a
// later ">" and what follows it stay.
QString RemoveTags(const QString& Text);
// The folder of the running program's executable, without a trailing "/".
QString GetAppPath();

} // namespace mrv::brennix::modFuncs
