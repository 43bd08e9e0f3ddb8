// Literals in Spanish: those an operator reads or a log keeps are named,
// a peer's marker and English are not.
#include "demo/Log.h"

void Spanish::show()
{
    box(QStringLiteral("No se pudo borrar %1"));          // named
    log(QStringLiteral("Inicio SendSMS: ") + phone_);    // named
    name(QStringLiteral("Cámara sin señal"));            // named
    // Peer's text: the server knows the upload by it.
    send(QStringLiteral("Inicio de carga de fichero 'offline'"));
    log(QStringLiteral("Starting SendSMS: ") + phone_); // English
    // "Desconocida" in a comment is nobody's to read.
}
