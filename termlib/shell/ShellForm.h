// The part of every tool's window that is the same in all five: port and speed choice, START, the
// command line with its send button, the reply box, the send and reply timers, the serial port,
// and QueueCommand, the one way a panel control sends a command. A tool derives its TForm1 from
// TShellForm, gives the placement of the shell controls (TShellLayout) and fills Panel1.
//
// Data flows one way: QueueCommand puts a text into Edit1 and arms Timer2; the send step
// (Button2Click) writes Edit1's text, in the code page, and arms Timer1. Received bytes are read
// on the watcher thread (Comm1CommReceive), handed to the window's thread, appended to
// ReceivedText and Timer1 is armed; the display step (Button3Click) shows ReceivedText in Edit2.
#pragma once

#include "Comm.h"
#include "Controls.h"
#include "Form.h"
#include "Timer.h"

#include <QPoint>
#include <QRect>
#include <QSize>

#include <string>

struct TShellLayout {
    const char* Caption;
    QPoint Position;
    QSize ClientSize;
    QPoint Label1;
    QRect Edit1;
    const char* Edit1Text;
    QPoint Button2;
    QPoint Label2;
    QRect Edit2;
    QRect Panel1;
    int Edit2FontSize = 12;
    bool Edit2Bold = false;
    QRect GroupBox2 = {120, 16, 81, 89};
    QRect Button3 = {0, 0, 75, 25}; // never visible
};

class TShellForm : public TForm {
public:
    explicit TShellForm(const TShellLayout& layout);
    ~TShellForm() override;

    // Handlers of the shell's controls. All run on the window's thread but Comm1CommReceive.
    void Button1Click();
    void RadioButton1Click();
    void RadioButton2Click();
    void RadioButton3Click();
    void RadioButton4Click();
    void RadioButton5Click();
    void RadioButton6Click();
    void Button2Click();
    void Button3Click();
    void Comm1CommReceive(TObject* Sender, std::uint16_t Size);

    // Puts the text into the command line and arms the send timer; the send step writes it.
    // Within one timer period the last text queued wins, but for a stop (QueueStop): a stop
    // still waiting is written at once before the next text is queued. After the window has
    // closed nothing is queued.
    void QueueCommand(const QString& Text);
    // Queues a stop, a command that no later text may replace (a jog button's release).
    void QueueStop(const QString& Text);
    // Ends every hold of a press-and-hold button of this window as if released. Run when a
    // modal box opens (it takes the mouse) and when the window closes.
    void EndHeldButtons();

    TLabel* Label3;
    TLabel* Label4;
    TGroupBox* GroupBox1;
    TRadioButton* RadioButton1;
    TRadioButton* RadioButton2;
    TGroupBox* GroupBox2;
    TRadioButton* RadioButton3;
    TRadioButton* RadioButton4;
    TRadioButton* RadioButton5;
    TRadioButton* RadioButton6;
    TButton* Button1;
    TLabel* Label1;
    TEdit* Edit1;
    TButton* Button2;
    TLabel* Label2;
    TEdit* Edit2;
    TButton* Button3;
    TPanel* Panel1;
    TTimer* Timer1;
    TTimer* Timer2;
    TComm Comm1{nullptr};
    // Bytes received since the last display, in the line's code page.
    std::string ReceivedText;

private:
    void ChoosePort(std::uint8_t number);
    void ChooseSpeed(std::int32_t bitsPerSecond);
    void Send();
    void SendTimerFired();
    void FormClose();
    std::string PortName() const; // "COM2", for the trace
    bool closed_ = false;
    bool stopPending_ = false; // the text waiting in Edit1 for Timer2 is a stop
    bool lineFailed_ = false;  // the last send failed on the line itself
};

// The text of a received chunk: the bytes as read, with zero bytes left out. A zero byte would
// end a C string there, but the controller's bytes after it are still its reply.
std::string ChunkText(const char* buffer, std::size_t size);
