#pragma once
// The model choice of the new-camera wizard when detection gave no usable
// model: every model of the camera model database except the suite's own,
// each under the brand key the drivers know it by. The opener shows it
// modally and reads Model and Brand afterwards: both empty after Cancel or
// the close box, which the opener takes as Cancel.
#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace mrv::client {

class frmModelSel : public QDialog {
    Q_OBJECT
public:
    explicit frmModelSel(QWidget* parent = nullptr);

    const QString& Model() const { return model_; }
    const QString& Brand() const { return brand_; }

    // The brand key a model name is listed under (its first and second
    // blank-separated words decide); empty for the suite's own models, which
    // are not listed.
    static QString BrandKey(const QString& modelName);

    QLabel* Label1 = nullptr;
    QTreeWidget* Lv_cams = nullptr;
    QPushButton* Cmd_Ok = nullptr;
    QPushButton* Cmd_cancel = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void LoadModelList();
    void okClicked();
    void cancelClicked();

    QString model_;
    QString brand_;
};

} // namespace mrv::client
