#pragma once
// The compression options of the re-encoding AVI export: the video codec,
// the key-frame interval and the data rate. Nothing is offered for the
// sound, which is always written as 16-bit PCM.
#include "avi/CompressionOptions.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QSpinBox;

namespace mrv::navigator {

class CompressionOptionsDialog : public QDialog {
    Q_OBJECT
public:
    explicit CompressionOptionsDialog(QWidget* owner = nullptr);

    void setOptions(const mrv::avi::CompressionOptions& options);
    mrv::avi::CompressionOptions options() const;

    QComboBox* cboCodec = nullptr;
    // Key frame every N frames when checked, else once a second.
    QCheckBox* chkKeyFrames = nullptr;
    QSpinBox* txtKeyFrames = nullptr;
    // Data rate in kbit/s when checked, else the codec's own quality.
    QCheckBox* chkDataRate = nullptr;
    QSpinBox* txtDataRate = nullptr;
};

} // namespace mrv::navigator
