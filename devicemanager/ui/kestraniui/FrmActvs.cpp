#include "kestraniui/FrmActvs.h"

#include "kestraniui/mdl_main.h"

#include "kestrani/DeviceTransfer.h"

#include "camera/C_DBIODevice.h"
#include "camera/IODeviceProperties.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>

#include <charconv>

namespace mrv::kestrani {
namespace {

OutputNumbering deviceOutputs() { return OutputNumberingOf(mdl_main::Device().DevProps()); }

bool wholeNumber(const std::string& text, long long& n)
{
    const char* end = text.data() + text.size();
    const auto [p, ec] = std::from_chars(text.data(), end, n);
    return !text.empty() && ec == std::errc() && p == end;
}

} // namespace

FrmActvs::FrmActvs(AlarmAppModel& model, QWidget* owner) : ActionEditor(model, owner)
{
    setObjectName(QStringLiteral("FrmActvs"));
    setWindowTitle(QStringLiteral("151"));
    QWidget* b = body();
    auto* grid = new QGridLayout(b);
    grid->setContentsMargins(0, 0, 0, 0);

    auto* frame = new QGroupBox(QStringLiteral("101"), b);
    frame->setObjectName(QStringLiteral("Frame1"));
    auto* frameGrid = new QGridLayout(frame);
    auto* group = new QButtonGroup(this);
    // In the order of the mode values.
    const char* const names[] = {"OptOff", "OptOn", "OptONOFF", "OptOFFON"};
    const char* const captions[] = {"110", "109", "111", "112"};
    for (int m = 0; m < 4; ++m) {
        opt_[m] = new QRadioButton(QLatin1String(captions[m]), frame);
        opt_[m]->setObjectName(QLatin1String(names[m]));
        group->addButton(opt_[m], m);
        frameGrid->addWidget(opt_[m], m / 2, m % 2);
    }
    grid->addWidget(frame, 0, 0, 1, 3);

    Label7_ = new QLabel(QStringLiteral("103:"), b);
    Label7_->setObjectName(QStringLiteral("Label7"));
    TxtSeg_ = new QLineEdit(b);
    TxtSeg_->setObjectName(QStringLiteral("TxtSeg"));
    TxtSeg_->setAlignment(Qt::AlignRight);
    TxtSeg_->setMaxLength(2);
    TxtSeg_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), TxtSeg_));
    TxtSeg_->installEventFilter(this);
    Label7_->setBuddy(TxtSeg_);
    Cmbd_ = new QComboBox(b);
    Cmbd_->setObjectName(QStringLiteral("Cmbd"));
    grid->addWidget(Label7_, 1, 0);
    grid->addWidget(TxtSeg_, 1, 1);
    grid->addWidget(Cmbd_, 1, 2);

    // The numbers change through the arrows only; the box shows the value.
    const auto updown = [b](const char* name, const char* box) {
        auto* spin = new QSpinBox(b);
        spin->setObjectName(QLatin1String(name));
        spin->findChild<QLineEdit*>()->setObjectName(QLatin1String(box));
        spin->findChild<QLineEdit*>()->setReadOnly(true);
        return spin;
    };
    udDevID_ = updown("udDevID", "txtDevID");
    udPortID_ = updown("udPortID", "txtPortID");
    auto* devLabel = new QLabel(QStringLiteral("100:"), b);
    devLabel->setBuddy(udDevID_);
    auto* portLabel = new QLabel(QStringLiteral("106:"), b);
    portLabel->setBuddy(udPortID_);
    grid->addWidget(devLabel, 2, 0);
    grid->addWidget(udDevID_, 2, 1);
    grid->addWidget(portLabel, 3, 0);
    grid->addWidget(udPortID_, 3, 1);

    connect(group, &QButtonGroup::idClicked, this, &FrmActvs::chooseMode);
    for (QSpinBox* spin : {udDevID_, udPortID_})
        connect(spin, &QSpinBox::valueChanged, this, [this] { keptDisp_.clear(); });
}

void FrmActvs::Form_Load()
{
    Cmbd_->addItem(Text(117));
    Cmbd_->addItem(Text(118));
    Cmbd_->setCurrentIndex(0);
    TxtSeg_->setText(QStringLiteral("0"));
    opt_[1]->setChecked(true);
    chooseMode(1);
    TxtDesc()->setText(Text(123));
    const OutputNumbering g = deviceOutputs();
    udDevID_->setRange(g.firstModule, g.firstModule + std::max(g.modules, 1) - 1);
    udPortID_->setRange(g.firstPoint, g.firstPoint + std::max(g.points, 1) - 1);
}

void FrmActvs::chooseMode(int mode)
{
    mode_ = mode;
    const bool timed = mode == 2 || mode == 3;
    for (QWidget* w : {static_cast<QWidget*>(Label7_), static_cast<QWidget*>(TxtSeg_), static_cast<QWidget*>(Cmbd_)})
        w->setEnabled(timed);
}

bool FrmActvs::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == TxtSeg_ && event->type() == QEvent::FocusOut && TxtSeg_->text().trimmed().isEmpty())
        TxtSeg_->setText(QStringLiteral("0"));
    return ActionEditor::eventFilter(watched, event);
}

bool FrmActvs::FillFromAction(const ActionRecord& stored)
{
    const auto v = [&stored](const char* key) { return GetParamValue(key, stored.Params); };
    long long disp = 0;
    OutputPoint point;
    // Read back only as a module and output the arrows offer.
    if (wholeNumber(v("DISP"), disp) && FindOutput(deviceOutputs(), disp, point)) {
        udDevID_->setValue(point.device);
        udPortID_->setValue(point.port);
    } else if (!v("DISP").empty()) {
        // Storing the arrows' first choice would silently switch another
        // output than the one the action drives.
        keptDisp_ = v("DISP");
    }
    long long on = 0;
    if (!wholeNumber(v("ON"), on) || on < 1 || on > 3)
        on = 0;
    opt_[on]->setChecked(true);
    chooseMode(static_cast<int>(on));
    if (const std::string tm = v("TM"); !tm.empty()) {
        TxtSeg_->setText(QString::fromStdString(tm.substr(0, tm.size() - 1)));
        Cmbd_->setCurrentIndex(QChar::fromLatin1(tm.back()).toUpper() == u'S' ? 0 : 1);
    }
    return true;
}

ActionEditor::Check FrmActvs::BuildAction(Built& out)
{
    const OutputNumbering g = deviceOutputs();
    if (g.points <= 0 || g.modules <= 0) {
        Warn(911);
        return Check::StayOpen;
    }
    const std::string disp = !keptDisp_.empty()
                                 ? keptDisp_
                                 : std::to_string(static_cast<long long>(udDevID_->value()) * g.points +
                                                  udPortID_->value());
    out.kind = 0;
    out.description = TxtDesc()->text().trimmed().isEmpty() ? std::string() : TxtDesc()->text().toStdString();
    out.params = Param("DISP", disp) + Param("ON", std::to_string(mode_));
    if (mode_ == 3 || (mode_ == 2 && TxtSeg_->text().toInt() > 0))
        out.params += Param("TM", (TxtSeg_->text() + Cmbd_->currentText().left(1)).toStdString());
    // The device reads this last item without its separator.
    out.params += "DEV=1";
    return Check::Store;
}

} // namespace mrv::kestrani
