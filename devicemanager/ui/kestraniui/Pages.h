#pragma once
// The pages the main window shows beside its page list: the assistant
// (page 0), the general settings (page 1), the input events (page 2) and
// the connect-and-transfer page (page 3).
#include "kestrani/DeviceNumbering.h"
#include "kestrani/DeviceTransfer.h"

#include <QWidget>

class QComboBox;
class QLineEdit;
class QToolButton;
class QTreeWidget;
class QPushButton;
class QTextEdit;
class QGroupBox;

namespace mrv::falloway {
class CCamQuery;
}

namespace mrv::kestrani {

class Page : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // A page at work (the transfer) keeps the window from changing page or
    // closing.
    virtual bool Busy() const { return false; }
};

// The explanatory rich text of a wizard step: as<index><language>.rtf of the
// program folder; a file that cannot be read leaves the page empty.
class FrmAssist0 : public Page {
    Q_OBJECT
public:
    explicit FrmAssist0(QWidget* parent = nullptr);
    void XLoadAssist(int index);
    int index() const { return index_; }
    QTextEdit* Txt() const { return txt_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QTextEdit* txt_;
    int index_ = -1;
};

// The general settings: SIM PIN and its confirmation, the e-mail settings
// (kept in hidden boxes) and the Contact-ID receiving centre. Every change
// goes to the model at once.
class FrmGen : public Page {
    Q_OBJECT
public:
    explicit FrmGen(AlarmAppModel& model, QWidget* parent = nullptr);
    QLineEdit* box(const char* name) const;

private:
    AlarmAppModel& model_;
};

// The input events of the configuration: one row per sensor that holds
// actions, the three selectors that add an event, the delete button, and the
// sensor editor opened by a double click. The unit's numbering comes from
// the current device record; a unit whose events would share or overflow
// the sensor table adds nothing.
class frmEventos : public Page {
    Q_OBJECT
public:
    explicit frmEventos(AlarmAppModel& model, QWidget* parent = nullptr);

    void imgBajar_Click();
    void imgDel_Click();
    void lvwCargaEventos_DblClick();
    // Whether the list has a row with the tag (blanks trimmed).
    bool IsListed(const QString& tag) const;

    QComboBox* cmbEdge() const { return edge_; }
    QComboBox* cmbDevice() const { return device_; }
    QComboBox* cmbPort() const { return port_; }
    QTreeWidget* lvwCargaEventos() const { return list_; }
    QToolButton* imgBajar() const { return add_; }
    QToolButton* imgDel() const { return del_; }
    // Empty when the unit's events can be numbered; otherwise why not.
    const QString& GeometryError() const { return geometryError_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FillSelectors();
    void FillEventList();
    QString title() const;

    AlarmAppModel& model_;
    EventGeometry geometry_;
    bool virtual_ = false;
    QString geometryError_;
    QWidget* bar_;
    QComboBox* edge_;
    QComboBox* device_;
    QComboBox* port_;
    QToolButton* add_;
    QToolButton* del_;
    QTreeWidget* list_;
};

// The device's address and login, read-only, and the button that sends the
// configuration; the log shows each step.
class FrmConnect : public Page {
    Q_OBJECT
public:
    FrmConnect(AlarmAppModel& model, mrv::falloway::CCamQuery& query, const DeviceEndpoint& device,
               QWidget* toolbar, const QString& title, QWidget* parent = nullptr);
    bool Busy() const override { return busy_; }
    // The button's click: nothing while a transfer runs or for the address
    // 0.0.0.0; otherwise the log is emptied and the transfer runs.
    void CmdAdd_Click();
    QTextEdit* TxtMsg() const { return log_; }
    QPushButton* CmdAdd() const { return add_; }
    QLineEdit* box(const char* name) const;
    void setRelayPauseMs(int ms) { relayPauseMs_ = ms; }

private:
    void AddLogLine(const QString& text);

    AlarmAppModel& model_;
    mrv::falloway::CCamQuery& query_;
    DeviceEndpoint device_;
    QWidget* toolbar_;
    QString title_;
    QPushButton* add_;
    QTextEdit* log_;
    bool busy_ = false;
    int relayPauseMs_ = 5000;
};

} // namespace mrv::kestrani
