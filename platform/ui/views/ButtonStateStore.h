#pragma once

#include "platform/ui/views/ControlState.h"

#include <QIcon>
#include <QImage>
#include <QObject>
#include <QString>

#include <map>
#include <optional>

class QAbstractButton;

namespace platform::ui {

// Per-state titles and images of one button, kept on the button itself (as a
// child object) so that every wrapper of the button sees the same state. It
// shows the title of the current state, falling back to the normal one.
class ButtonStateStore : public QObject {
    Q_OBJECT

public:
    // The store of `button`, made on first use; its normal title is the
    // button's text from the layout.
    static ButtonStateStore* Of(QAbstractButton* button);

    std::optional<QString> Title(ControlState state) const;
    void SetTitle(ControlState state, std::optional<QString> title);
    QImage Image(ControlState state) const;
    void SetImage(ControlState state, const QImage& image);
    bool Selected() const { return selected_; }
    void SetSelected(bool selected);

    ControlState CurrentState() const;
    void Refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ButtonStateStore(QAbstractButton* button);

    QAbstractButton* button_;
    std::map<ControlState, QString> titles_;
    std::map<ControlState, QImage> images_;
    bool selected_ = false;
};

}  // namespace platform::ui
