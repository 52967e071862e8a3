/*
 * Keeps the set of held keys by watching the events of the whole application: a press adds its
 * code, a release takes it out. The same event can pass here several times on its way through
 * windows and widgets, which a set absorbs without harm.
 */
#include "app/ui/QtKeyState.h"

#include <QGuiApplication>
#include <QKeyEvent>

namespace velmora {

TQtKeyState::TQtKeyState() {
    QCoreApplication::instance()->installEventFilter(this);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                // A release that goes to another program never arrives here, so its key would stay
                // held.
                if (state != Qt::ApplicationActive) FDown.clear();
            });
}

TQtKeyState::~TQtKeyState() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

bool TQtKeyState::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!key->isAutoRepeat() && key->key() != 0 && key->key() != Qt::Key_unknown) {
            if (type == QEvent::KeyPress)
                FDown.insert(key->key());
            else
                FDown.erase(key->key());
        }
    } else if (type == QEvent::ApplicationDeactivate) {
        FDown.clear();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace velmora
