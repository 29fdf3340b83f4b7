/*
 * Drives a real line edit and text edit through ui::TextField and ui::TextView and checks which
 * editing handlers run, and in what order. The editing tests build a Form, which waits for its
 * window to become active, and then move the Qt focus between its widgets to begin and end
 * editing. Keys go straight to a widget with sendEvent, so the recorded events can be compared
 * without running the event loop in between.
 */
#include "platform/dispatch/MainThread.h"
#include "platform/ui/views/TextField.h"
#include "platform/ui/views/TextView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace ui = platform::ui;

// A small form: an e-mail field, a name field and a description, in a shown window.
struct Form {
    QWidget window;
    // The three inputs are children of window, which is declared first so that it exists when they
    // are built and deletes them when the form goes.
    QLineEdit* email = new QLineEdit(&window);
    QLineEdit* name = new QLineEdit(&window);
    QTextEdit* description = new QTextEdit(&window);

    Form() {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(email);
        layout->addWidget(name);
        layout->addWidget(description);
        window.show();
        window.activateWindow();
        // Only the active window's widgets take the keyboard focus.
        platform::dispatch::MainThread::RunUntil([&] { return QApplication::activeWindow() == &window; },
                                                 std::chrono::seconds(2));
    }
};

void Type(QWidget* widget, const QString& text) {
    for (QChar c : text) {
        // The key code is 0 because the edits insert the event's text, not its key.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
    }
}

void PressReturn(QWidget* widget) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

TEST(TextFieldTest, HandlersFollowTheUsersEditing) {
    Form form;
    // The focus starts on the other field, so that the later setFocus on the e-mail is a real
    // change; a field that already has the focus would not begin editing again.
    form.name->setFocus();
    ui::TextField email(form.email);
    std::vector<std::string> events;
    email.SetBeginEditingHandler([&] { events.push_back("begin"); });
    email.SetEditingChangedHandler([&] { events.push_back("changed " + email.Text()); });
    email.SetShouldReturnHandler([&] {
        events.push_back("return");
        // Giving up the focus inside the handler puts "end" right after "return". The move to the
        // name field further down must not add a second "end".
        email.ResignFirstResponder();
        return true;
    });
    email.SetEndEditingHandler([&] { events.push_back("end"); });

    email.SetText("set by code");  // not an edit of the user's
    form.email->setFocus();
    // With everything selected, the first key replaces "set by code", so the first change reads
    // "a" and not the old text with a letter added.
    form.email->selectAll();
    Type(form.email, "ab");
    PressReturn(form.email);
    form.name->setFocus();

    EXPECT_EQ(events, (std::vector<std::string>{"begin", "changed a", "changed ab", "return", "end"}));
    EXPECT_EQ(email.Text(), "ab");
}

TEST(TextViewTest, OnlyAnEditableViewBeginsEditingAndTheScreenEndsIt) {
    Form form;
    form.name->setFocus();
    ui::TextView description(form.description);
    ui::View screen(&form.window);
    std::vector<std::string> events;
    description.SetBeginEditingHandler([&] { events.push_back("begin"); });
    description.SetEndEditingHandler([&] { events.push_back("end"); });

    description.SetEditable(false);
    description.SetText("A small bird of gardens.");
    form.description->setFocus();  // the user clicks into it to select text
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(description.Editable());

    // The view already has the focus, so it must lose it and gain it again while editable for
    // "begin" to come. Losing it while read-only adds no "end".
    form.name->setFocus();
    description.SetEditable(true);
    form.description->setFocus();
    // The cursor stands at the start after SetText, so the character lands in front of the text.
    Type(form.description, "!");
    screen.EndEditing();  // the keyboard goes away

    EXPECT_EQ(events, (std::vector<std::string>{"begin", "end"}));
    EXPECT_EQ(description.Text(), "!A small bird of gardens.");
    EXPECT_EQ(QApplication::focusWidget(), nullptr);
}

TEST(TextViewTest, AViewAddedInCodeLiesOverTheOnesBefore) {
    QWidget root;
    ui::View screen(&root);
    auto first = ui::TextView::AddTo(screen, {10, 190, 300, 200});
    auto second = ui::TextView::AddTo(screen, {10, 190, 300, 200});
    ASSERT_TRUE(first && second);
    EXPECT_EQ(second->Frame(), (ui::Rect{10, 190, 300, 200}));
    // Qt keeps child widgets in stacking order, so the last direct child is the topmost one. Both
    // views have the same frame, so only this order decides which is seen.
    EXPECT_EQ(root.findChildren<QWidget*>(Qt::FindDirectChildrenOnly).last(), second->Widget())
        << "the new log is on top";
    EXPECT_TRUE(second->Editable()) << "a new text view is editable until told otherwise";
}

TEST(TextFieldTest, AFieldDestroyedWhileEditingDoesNotCallItsScreenBack) {
    for (bool wholeView : {false, true}) {
        SCOPED_TRACE(wholeView ? "with its view" : "alone");
        auto form = std::make_unique<Form>();
        form->name->setFocus();
        auto ended = std::make_shared<int>(0);
        // The wrapper is a temporary, gone at the end of this statement. The counter is shared by
        // value, so it stays valid for a handler called as late as during the widget's
        // destruction.
        ui::TextField(form->email).SetEndEditingHandler([ended] { ++*ended; });
        form->email->setFocus();
        if (wholeView)
            form.reset();  // as when the screen's view goes with the screen
        else
            delete form->email;
        EXPECT_EQ(*ended, 0);
    }
}

}  // namespace

