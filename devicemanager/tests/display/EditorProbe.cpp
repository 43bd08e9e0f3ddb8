// One action editor alone, for the tests on a real display: it reads an
// alarm application file into the model, opens the editor of a kind for
// an action of a sensor (position -1: a new one) as the sensor editor does,
// and once the editor has closed prints whether it stored and every action
// of the sensor, the parameter text's NULs written as "$":
//   kestrani_editor_probe KIND SENSOR POSITION [FILE]
//   result=stored|closed
//   kind=K desc=D params=P
// KESTRANI_PROBE_MODEL="BRAND|MODEL" gives the configured device's model
// (the output editor numbers by it).
#include "kestraniui/ActionEditor.h"
#include "kestraniui/mdl_main.h"

#include "kestrani/AlarmAppFiles.h"

#include "camera/C_DBIODevice.h"
#include "camera/IODeviceProperties.h"
#include "mrv/devprops/DevicePropertiesFactory.h"

#include <QApplication>

#include <cstdio>
#include <memory>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4)
        return 2;
    using namespace mrv::kestrani;
    AlarmAppModel model;
    if (args.size() > 4 && ReadAlarmApp(model, args[4].toStdString(), false) != 0)
        return 2;
    if (const QString model = qEnvironmentVariable("KESTRANI_PROBE_MODEL"); !model.isEmpty()) {
        mrv::devprops::InstallDevicePropertiesFactory();
        auto& props = mdl_main::Device().DevProps();
        props.setBrand(model.section(QLatin1Char('|'), 0, 0).toStdString());
        props.setModel(model.section(QLatin1Char('|'), 1).toStdString());
        props.LoadProperties();
    }
    const int sensor = args[2].toInt();
    std::unique_ptr<ActionEditor> editor(EditorFactory::Prepare(args[1].toInt(), model, sensor, args[3].toInt(), nullptr));
    if (!editor)
        return 2;
    const int result = editor->exec();
    std::printf("result=%s\n", result == QDialog::Accepted ? "stored" : "closed");
    const Sensor& s = model.sensor(sensor);
    for (int p = 0; p < s.ActionCount; ++p) {
        const ActionRecord& a = s.Actions[static_cast<std::size_t>(p)];
        std::string params = a.Params;
        for (char& c : params)
            if (c == '\0')
                c = '$';
        std::printf("kind=%d desc=%s params=%s\n", a.Kind, a.Description.c_str(), params.c_str());
    }
    return 0;
}
