#pragma once
// The data of a drag over the camera control, as the control hands it to its
// host in OLEDragOver and OLEDragDrop. It wraps the dragged data only while
// the drag lasts; outside a drag every query finds nothing.
#include <QObject>
#include <QVariant>

class QMimeData;

namespace mrv::camctrl {

class CDataObj : public QObject {
    Q_OBJECT
public:
    // Clipboard format numbers the host asks for.
    enum : short { CF_TEXT = 1, CF_UNICODETEXT = 13, CF_HDROP = 15 };
    static constexpr const char* kClsid = "{8E52504A-63CA-4151-830A-59094B0B8F41}";
    static constexpr const char* kProgId = "MorvaneCamControl.DataObj.1";

    explicit CDataObj(QObject* parent = nullptr) : QObject(parent) {}

    void Clear() {}
    // CF_TEXT gives a text; other formats a byte array (CF_UNICODETEXT the
    // UTF-16 text, CF_HDROP the local file names each ended by a zero byte,
    // any other number the bytes of the MIME type
    // "application/x-morvane-cf-<number>", the number read as unsigned).
    // Nothing offered leaves `data` empty.
    void GetData(short format, QVariant* data) const;
    void GetFormat(short format, bool* supported) const;
    void SetData(const QVariant&, const QVariant&) {}

    // The control's side: the data of the current drag, or null.
    void wrap(const QMimeData* data) { data_ = data; }
    const QMimeData* wrapped() const { return data_; }

private:
    const QMimeData* data_ = nullptr;
};

} // namespace mrv::camctrl
