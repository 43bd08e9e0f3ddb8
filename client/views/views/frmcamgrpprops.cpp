/*
 * Lets the operator pick a camera's connection profile and its position in a view, and hands both
 * back as plain values without writing to the database. Ask drives it: it builds the dialog, fills
 * it through setCamID, sets the range and starting values, runs it modally and copies the widgets
 * into a Choice. Changes in either widget end in logChange, which stays silent until the dialog is
 * visible and has a log writer.
 */
#include "views/frmcamgrpprops.h"

#include "mrvlang/mdl_ml.h"

#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace mrv::client {

using mrv::lang::mdl_ml::GetTextOrEnglish;

frmcamgrpprops::frmcamgrpprops(mrv::brennix::C_DBConnection& connection, QWidget* parent)
    : QDialog(parent), db_(connection)
{
    setObjectName(QStringLiteral("frmcamgrpprops"));
    setWindowTitle(GetTextOrEnglish(272));
    auto* layout = new QVBoxLayout(this);
    auto* frame = new QGroupBox(GetTextOrEnglish(431), this);
    frame->setObjectName(QStringLiteral("Frame1"));
    auto* form = new QFormLayout(frame);
    cmbProfile = new QComboBox(frame);
    cmbProfile->setObjectName(QStringLiteral("cmbProfile"));
    udPosition = new QSpinBox(frame);
    udPosition->setObjectName(QStringLiteral("udPosition"));
    udPosition->setAlignment(Qt::AlignRight);
    // The opener sets the upper bound to the view's camera count.
    udPosition->setRange(1, 25);
    udPosition->setValue(1);
    form->addRow(GetTextOrEnglish(859), cmbProfile);
    form->addRow(GetTextOrEnglish(385), udPosition);
    layout->addWidget(frame);
    auto* keys = new QDialogButtonBox(this);
    keys->addButton(GetTextOrEnglish(301), QDialogButtonBox::AcceptRole);
    keys->addButton(GetTextOrEnglish(302), QDialogButtonBox::RejectRole);
    layout->addWidget(keys);
    connect(keys, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(keys, &QDialogButtonBox::rejected, this, &frmcamgrpprops::reject);
    // The spin box below reports while the operator types, so entering 12 by keyboard can log 1
    // and then 12.
    connect(cmbProfile, &QComboBox::currentIndexChanged, this, [this] {
        logChange(GetTextOrEnglish(859) + QLatin1Char('\t') + cmbProfile->currentText());
    });
    connect(udPosition, &QSpinBox::valueChanged, this, [this](int position) {
        logChange(GetTextOrEnglish(385) + QLatin1Char('\t') + QString::number(position));
    });
}

void frmcamgrpprops::setCamID(std::int16_t camera)
{
    camera_ = camera;
    // Clearing and refilling the list moves its current index, which would otherwise reach
    // logChange as if the operator had chosen; the blocker lasts until the method returns.
    const QSignalBlocker quiet(cmbProfile);
    cmbProfile->clear();
    mrv::brennix::C_Rcd rcd;
    if (rcd.OpenRcd(mrv::brennix::Sql("select nm from ref where cod=?") << static_cast<int>(camera), db_, 3) == 0 &&
        !rcd.RECEOF())
        cameraName_ = rcd.Values(0).toString();
    rcd.CloseRcd();
    if (rcd.OpenRcd(mrv::brennix::Sql("select id,nm from cxprofiles where camid=? order by id")
                        << static_cast<int>(camera),
                    db_, 3) == 0) {
        for (; !rcd.RECEOF(); rcd.MoveNext())
            cmbProfile->addItem(rcd.Values(1).toString(), rcd.Values(0).toInt());
    }
    rcd.CloseRcd();
    // With no profiles the index stays -1, which Ask turns into a profileId of -1.
    if (cmbProfile->count() > 0)
        cmbProfile->setCurrentIndex(0);
}

frmcamgrpprops::Choice frmcamgrpprops::Ask(mrv::brennix::C_DBConnection& connection, QWidget* parent,
                                           std::int16_t camera, const QString& viewName, std::int32_t position,
                                           std::int32_t maxPosition, const QString& profileName,
                                           std::function<void(std::int32_t, const QString&)> writeUserLog)
{
    frmcamgrpprops dialog(connection, parent);
    dialog.setCamID(camera);
    dialog.setGrNm(viewName);
    // The range must come before the value because the spin box clamps: with maxPosition 5,
    // position 7 becomes 5 and 0 becomes 1. A maxPosition of 0 still gives the valid range 1 to 1.
    dialog.udPosition->setRange(1, std::max(1, maxPosition));
    dialog.udPosition->setValue(position);
    if (const int at = dialog.cmbProfile->findText(profileName, Qt::MatchExactly); at >= 0)
        dialog.cmbProfile->setCurrentIndex(at);
    // Handed over after the preselection above, so starting values are not logged as changes.
    dialog.writeUserLog = std::move(writeUserLog);
    dialog.exec();
    Choice choice;
    if (dialog.m_Cancel)
        return choice;
    choice.chosen = true;
    if (dialog.cmbProfile->currentIndex() >= 0)
        choice.profileId = dialog.cmbProfile->currentData().toInt();
    choice.position = dialog.udPosition->value();
    return choice;
}

void frmcamgrpprops::reject()
{
    // Escape and the close box arrive here too, since QDialog routes them through this virtual.
    // Ask tests the flag once exec returns.
    m_Cancel = true;
    QDialog::reject();
}

void frmcamgrpprops::logChange(const QString& what)
{
    if (!isVisible() || !writeUserLog)
        return;
    // Tab-separated label and value pairs, six fields in all: what changed, then the camera, then
    // the view.
    writeUserLog(5065, what + QLatin1Char('\t') + GetTextOrEnglish(144) + QLatin1Char('\t') + cameraName_ +
                           QLatin1Char('\t') + GetTextOrEnglish(640) + QLatin1Char('\t') + viewName_);
}

} // namespace mrv::client
