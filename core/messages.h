#pragma once

#include <QList>
#include <QString>

// Every message box of both programs goes through here. The programs install a responder that
// shows QMessageBox; tests install one that records texts and gives set answers.
namespace Messages {

enum class Icon { None, Information, Warning, Critical, Question };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
enum class Answer { Ok, Cancel, Yes, No };

struct Message
{
    QString text;
    QString caption;
    Icon icon = Icon::None;
    Buttons buttons = Buttons::Ok;
    // The button that starts focused; Ok leaves the choice to the box.
    Answer preselected = Answer::Ok;
};

class Responder
{
public:
    virtual ~Responder() = default;
    virtual Answer show(const Message &message) = 0;
};

// The responder in use; none installed means messages go to the debug log and get their default.
void setResponder(Responder *responder);
Responder *responder();
// The answer a box gives when nobody chooses: Ok for Ok/OkCancel, Yes for the others.
Answer defaultAnswer(Buttons buttons);

inline const QString DefaultCaption = QStringLiteral("提示");
// A box shows at most this many characters of its text, the rest cut with "…": a reply or a
// file's text of millions of characters would freeze the program laying the box out.
inline constexpr qsizetype MaxTextCharacters = 2000;

void information(const QString &text, const QString &caption = DefaultCaption);
void warning(const QString &text, const QString &caption = DefaultCaption);
void error(const QString &text, const QString &caption = DefaultCaption);
// A plain box with no icon ("ShowMessage").
void plain(const QString &text, const QString &caption = DefaultCaption);
// `preselected` is the button Enter presses (Ok: the box's own choice, "是"); a question whose
// "是" throws work away preselects "否".
Answer question(const QString &text, const QString &caption = DefaultCaption,
                Buttons buttons = Buttons::YesNo, Answer preselected = Answer::Ok);
// A question with its own icon and preselected button.
Answer question(const QString &text, const QString &caption, Buttons buttons, Icon icon,
                Answer preselected = Answer::Ok);

// The question before anything that throws saved data away (a delete, a restore, a rewrite of
// many rows): "否" is preselected, so Enter and Esc keep the data. True only for "是".
bool confirmLoss(const QString &text, const QString &caption = DefaultCaption);

// While a write transaction is open, information, warnings and errors are held back and shown
// once the outermost level ends, so no other program waits on a dialog. Questions cannot wait:
// callers ask them before they open a transaction.
void holdBack();
void release();
bool heldBack();

} // namespace Messages
