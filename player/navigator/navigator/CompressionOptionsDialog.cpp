/*
 * Translates between a CompressionOptions value and the widgets of a dialog. setOptions() fills
 * the widgets and options() builds a new value from them, so edits touch no caller's object. For
 * the key frame interval and the data rate, an unticked box corresponds to 0.
 */
#include "navigator/CompressionOptionsDialog.h"

#include "mrvlang/mdl_ml.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QSpinBox>
#include <QVBoxLayout>

namespace mrv::navigator {

using mrv::avi::CompressionOptions;
using mrv::lang::mdl_ml::GetTextOrEnglish;

namespace {

// The order here is the order in the combo box, and the first entry is also the fallback in
// setOptions(). A codec added here needs a caption below.
constexpr CompressionOptions::Codec kCodecs[] = {CompressionOptions::Codec::Mjpeg, CompressionOptions::Codec::Mpeg4,
                                                 CompressionOptions::Codec::H264, CompressionOptions::Codec::Ffv1};

QString codecCaption(CompressionOptions::Codec c)
{
    switch (c) {
    case CompressionOptions::Codec::Mjpeg:
        return QStringLiteral("Motion JPEG");
    case CompressionOptions::Codec::Mpeg4:
        return QStringLiteral("MPEG-4 Part 2");
    case CompressionOptions::Codec::H264:
        return QStringLiteral("H.264");
    case CompressionOptions::Codec::Ffv1:
        return QStringLiteral("FFV1");
    }
    return {};
}

} // namespace

CompressionOptionsDialog::CompressionOptionsDialog(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("CompressionOptionsDialog"));
    setWindowTitle(GetTextOrEnglish(26110));
    cboCodec = new QComboBox(this);
    cboCodec->setObjectName(QStringLiteral("cboCodec"));
    // Each item carries the codec's name as its data, and both directions go through that name, so
    // captions and order can change freely.
    for (auto c : kCodecs)
        cboCodec->addItem(codecCaption(c), CompressionOptions::Name(c));
    chkKeyFrames = new QCheckBox(GetTextOrEnglish(26112), this);
    chkKeyFrames->setObjectName(QStringLiteral("chkKeyFrames"));
    txtKeyFrames = new QSpinBox(this);
    txtKeyFrames->setObjectName(QStringLiteral("txtKeyFrames"));
    // The minimum of 1 keeps a ticked box from yielding 0, which would read as off.
    txtKeyFrames->setRange(1, 3000);
    txtKeyFrames->setValue(25);
    chkDataRate = new QCheckBox(GetTextOrEnglish(26113), this);
    chkDataRate->setObjectName(QStringLiteral("chkDataRate"));
    txtDataRate = new QSpinBox(this);
    txtDataRate->setObjectName(QStringLiteral("txtDataRate"));
    txtDataRate->setRange(16, 100000);
    txtDataRate->setValue(1000);
    txtDataRate->setSuffix(QStringLiteral(" kbit/s"));
    auto* form = new QFormLayout;
    form->addRow(GetTextOrEnglish(26111), cboCodec);
    form->addRow(chkKeyFrames, txtKeyFrames);
    form->addRow(chkDataRate, txtDataRate);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // Unticking only disables the number; its value stays and returns when the box is ticked
    // again.
    connect(chkKeyFrames, &QCheckBox::toggled, txtKeyFrames, &QWidget::setEnabled);
    connect(chkDataRate, &QCheckBox::toggled, txtDataRate, &QWidget::setEnabled);
    // Comes last because it needs the filled combo box and all the widgets.
    setOptions({});
}

void CompressionOptionsDialog::setOptions(const CompressionOptions& o)
{
    // findData() gives -1 for a name not in the list, which becomes index 0, Motion JPEG.
    cboCodec->setCurrentIndex(std::max(0, cboCodec->findData(CompressionOptions::Name(o.codec))));
    chkKeyFrames->setChecked(o.keyFrameInterval > 0);
    // Set directly because toggled fires only on a change: a new box is already unticked, so
    // setChecked(false) would leave the number enabled.
    txtKeyFrames->setEnabled(o.keyFrameInterval > 0);
    // An interval of 0 keeps the previous number, so a new dialog can still offer 25. One above
    // the range is clamped: 5000 becomes 3000.
    if (o.keyFrameInterval > 0)
        txtKeyFrames->setValue(o.keyFrameInterval);
    chkDataRate->setChecked(o.kbps > 0);
    txtDataRate->setEnabled(o.kbps > 0);
    if (o.kbps > 0)
        txtDataRate->setValue(o.kbps);
}

CompressionOptions CompressionOptionsDialog::options() const
{
    CompressionOptions o;
    CompressionOptions::FromName(cboCodec->currentData().toString(), o.codec);
    // The tick decides, not the number: an unticked box gives 0 even while the field shows 25.
    o.keyFrameInterval = chkKeyFrames->isChecked() ? txtKeyFrames->value() : 0;
    o.kbps = chkDataRate->isChecked() ? txtDataRate->value() : 0;
    return o;
}

} // namespace mrv::navigator
