/*
 * Turns each edit in a small tool window into one signal for the picture. The widgets hold the
 * only copy of the settings: DBCam() fills them from a record and the getters read them back.
 * Every widget's change signal leads to changed(), which picks the signal to send, except while
 * filling_ is set.
 */
#include "imageproc/frmImageProcCV.h"

#include "mrvlang/mdl_ml.h"

#include "camera/C_DBCam.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QRadioButton>
#include <QSpinBox>

namespace mrv::player {

frmImageProcCV::frmImageProcCV(QWidget* parent) : QWidget(parent, Qt::Tool)
{
    setWindowTitle(mrv::lang::mdl_ml::GetTextOrEnglish(2039));
    auto* form = new QFormLayout(this);
    enable_ = new QCheckBox(this);
    equalize_ = new QRadioButton(QStringLiteral("Equalize"), this);
    levels_ = new QRadioButton(QStringLiteral("Levels"), this);
    level_ = new QDoubleSpinBox(this);
    level_->setRange(0, 1);
    level_->setSingleStep(0.05);
    black_ = new QSpinBox(this);
    black_->setRange(0, 255);
    white_ = new QSpinBox(this);
    white_->setRange(0, 255);
    gamma_ = new QDoubleSpinBox(this);
    gamma_->setRange(0.1, 10);
    gamma_->setSingleStep(0.1);
    form->addRow(mrv::lang::mdl_ml::GetTextOrEnglish(2039), enable_);
    form->addRow(equalize_, level_);
    form->addRow(levels_);
    form->addRow(QStringLiteral("Black"), black_);
    form->addRow(QStringLiteral("White"), white_);
    form->addRow(QStringLiteral("Gamma"), gamma_);
    // Moving from one radio button to the other toggles both, so a single click runs changed()
    // twice.
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(enable_), static_cast<QAbstractButton*>(equalize_),
                               static_cast<QAbstractButton*>(levels_)})
        connect(b, &QAbstractButton::toggled, this, [this] { changed(); });
    for (QDoubleSpinBox* s : {level_, gamma_})
        connect(s, &QDoubleSpinBox::valueChanged, this, [this] { changed(); });
    for (QSpinBox* s : {black_, white_})
        connect(s, &QSpinBox::valueChanged, this, [this] { changed(); });
}

void frmImageProcCV::DBCam(const mrv::brennix::C_DBCam& record)
{
    // The setters below emit synchronously; without this flag changed() would report mixtures of
    // old and new values. Loading a record therefore emits nothing.
    filling_ = true;
    enable_->setChecked(record.ImageProc);
    // Equalising wins if the record has both flags or neither. Qt ignores unchecking the checked
    // button of an exclusive pair, so it is checking the other one that moves the choice.
    equalize_->setChecked(record.EQUProc || !record.NivelProc);
    levels_->setChecked(!record.EQUProc && record.NivelProc);
    // Spin boxes clamp to their range: a stored gamma of 0 reads back as 0.1.
    level_->setValue(record.equLevel);
    black_->setValue(record.BlackPoint);
    white_->setValue(record.WhitePoint);
    gamma_->setValue(record.Gamma);
    filling_ = false;
}

bool frmImageProcCV::EnableProc() const { return enable_->isChecked(); }
// False while processing is off, even with the button selected; the numeric getters ignore the
// switch.
bool frmImageProcCV::EQUProc() const { return EnableProc() && equalize_->isChecked(); }
double frmImageProcCV::equLevel() const { return level_->value(); }
bool frmImageProcCV::NivelProc() const { return EnableProc() && levels_->isChecked(); }
std::int16_t frmImageProcCV::BlackPoint() const { return static_cast<std::int16_t>(black_->value()); }
std::int16_t frmImageProcCV::WhitePoint() const { return static_cast<std::int16_t>(white_->value()); }
double frmImageProcCV::Gamma() const { return gamma_->value(); }

void frmImageProcCV::changed()
{
    if (filling_)
        return;
    // Switched off, the picture goes back to neutral values.
    if (!EnableProc())
        emit AdjustLevels(0, 255, 1.0);
    else if (EQUProc())
        emit Equalize(equLevel());
    else
        emit AdjustLevels(BlackPoint(), WhitePoint(), Gamma());
}

void frmImageProcCV::closeEvent(QCloseEvent* event)
{
    // The base class runs first so that isAccepted() holds its decision. As unloaded_ is never
    // reset, Unload goes out at most once per window.
    QWidget::closeEvent(event);
    if (event->isAccepted() && !unloaded_) {
        unloaded_ = true;
        emit Unload();
    }
}

} // namespace mrv::player
