// The main window's widgets and window services.
#include "station_ui/kestrel_dlg.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <chrono>

#include <cstdio>
#include <cstdlib>

#include "framing_assistant/ui/framing_overlay.h"
#include "platform/clock.h"
#include "platform/qt/station_images.h"
#include "platform/qt/widget_controls.h"
#include "platform/timing_trace.h"
#include "station/main_window_ids.h"
#include "station_ui/dialogs.h"
#include "station_ui/display_window.h"
#include "station_ui/prop_sheet.h"
#include "station_ui/station_extensions.h"
#include "station_ui/status_line.h"
#include "ui_CKestrelDlg.h"

namespace {

// Button images by button; the images are the station's own (resources/images).
struct ButtonIcon {
    ControlName id;
    const char* image;
};
constexpr ButtonIcon BUTTON_ICONS[] = {
    {IDC_ZOOM_IN, ":/images/zoom_in.png"}, {IDC_ZOOM_OUT, ":/images/zoom_out.png"}, {IDC_TILT_UP, ":/images/up.png"},
    {IDC_TILT_DOWN, ":/images/down.png"},  {IDC_PAN_RIGHT, ":/images/right.png"},   {IDC_PAN_LEFT, ":/images/left.png"},
    {IDC_IRIS, ":/images/iris.png"},       {IDC_DARKER, ":/images/darker.png"},
};

// Runs the event loop until just before the real clock's `deadlineUs` for window-system events,
// timers and posted events only: the window paints and lays itself out, nothing the operator or
// a client asks for runs. The loop's timer is woken a millisecond early; the clock sleeps the
// rest exactly.
void PaintUntil(int64_t deadlineUs)
{
    constexpr auto FLAGS = QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers;
    const int64_t leftMs = (deadlineUs - RealClock().NowUs()) / 1000 - 1;
    if (leftMs <= 0) {
        QCoreApplication::processEvents(FLAGS);
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(std::chrono::milliseconds(leftMs), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec(FLAGS);
}

}  // namespace

CKestrelDlg::CKestrelDlg(Notifier& notifier, StationServer* server, CameraLink& link)
    : QDialog(nullptr), m_Ui(std::make_unique<Ui::CKestrelDlg>()), m_Notifier(notifier), m_Server(server)
{
    // The preview's upright crop is made, and its pages touched, now (the window is built during
    // the camera's switch-on pause) rather than on the first preview ticks, where a memory page's
    // first touch would delay the first live picture. The logic makes its frames the same way.
    m_CropPixels.assign(static_cast<size_t>(FRAME_WIDTH) * FRAME_HEIGHT, 0);
    RegisterStationImages();
    m_Ui->setupUi(this);
    setWindowIcon(QIcon(":/images/icon.png"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    m_Controls = std::make_unique<WidgetControls>(this);
    ArrangeWidgets();
    m_Logic = std::make_unique<MainWindow>(*m_Controls, m_Notifier, *this, link);
    m_Sheet = std::make_unique<CMyPropSheet>(*m_Logic);
    m_StatusLine = std::make_unique<StatusLine>(this);
    m_SaveTimer.setSingleShot(true);
    WireSignals();
}

CKestrelDlg::~CKestrelDlg() = default;

void CKestrelDlg::ArrangeWidgets()
{
    for (const ButtonIcon& b : BUTTON_ICONS)
        if (auto* button = qobject_cast<QToolButton*>(m_Controls->Widget(b.id))) {
            button->setIcon(QIcon(b.image));
            // As large as the button's fixed size holds with the style's margins around it.
            const QSize margins = button->sizeHint() - button->iconSize();
            button->setIconSize(button->minimumSize() - margins);
        }
    // The live controls and the review panel share the column on the right: each keeps its place
    // while hidden (a group box's controls too), so the window keeps one size in both.
    auto retainPlace = [](QWidget* w) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
    };
    for (int i = 0; i < m_Ui->controlColumn->count(); ++i)
        if (QWidget* w = m_Ui->controlColumn->itemAt(i)->widget()) {
            retainPlace(w);
            for (QWidget* child : w->findChildren<QWidget*>())
                retainPlace(child);
        }
    // The brightness group's title changes with the flash ("Live Brightness", "Flash Brightness"):
    // the column is as wide as the wider of them needs.
    m_Ui->brightnessGroup->setTitle("Flash Brightness");
    const int brightnessWidth = m_Ui->brightnessGroup->minimumSizeHint().width();
    m_Ui->brightnessGroup->setTitle("Live Brightness");
    m_Ui->brightnessGroup->setMinimumWidth(std::max(brightnessWidth, m_Ui->brightnessGroup->minimumSizeHint().width()));
    // One line of text, even while it is empty.
    m_Ui->statusLine->setMinimumHeight(m_Ui->statusLine->fontMetrics().height() + 2);
    m_Ui->framingHint->setMinimumHeight(m_Ui->framingHint->fontMetrics().height() + 2);
    auto* pictureLayout = new QVBoxLayout(m_Ui->pictureArea);
    pictureLayout->setContentsMargins(0, 0, 0, 0);
    // What stands over the picture until the camera's first frame: light text on a dark ground,
    // as the camera's absence is said on the picture.
    QLabel* starting = m_Ui->cameraStartingLabel;
    QPalette palette = starting->palette();
    palette.setColor(QPalette::Window, Qt::black);
    palette.setColor(QPalette::WindowText, Qt::white);
    starting->setPalette(palette);
    starting->setAutoFillBackground(true);
    QFont font = starting->font();
    font.setPointSizeF(font.pointSizeF() * 1.4);
    font.setBold(true);
    starting->setFont(font);
    FitToScreen();
}

void CKestrelDlg::FitToScreen()
{
    QScrollArea* scroll = m_Ui->contentScroll;
    m_Ui->content->layout()->activate();  // fixes the content's size to what it holds
    const QSize content = m_Ui->content->size();
    // The scroll area as large as the content (it has no frame, and needs no scroll bars): the
    // whole window is that and the lines under it.
    scroll->setFixedSize(content);
    const QSize whole = layout()->sizeHint();
    // The room the screen has for the window without the frame the window system puts around it
    // (as far as it has told it).
    m_FittedFrame = frameGeometry().size() - size();
    const WindowRect screen = ScreenRect();
    const QSize room = QSize(screen.width, screen.height) - m_FittedFrame;
    if (whole.width() <= room.width() && whole.height() <= room.height()) {
        layout()->setSizeConstraint(QLayout::SetFixedSize);
        layout()->activate();
        return;
    }
    // The scroll bars the room needs: one takes room from the other direction.
    const QSize around = whole - content;  // the lines under the content, the layout's spacing and margins
    const QSize view = room - around;
    const int vbar = scroll->verticalScrollBar()->sizeHint().width();
    const int hbar = scroll->horizontalScrollBar()->sizeHint().height();
    bool across = false;
    bool down = false;
    for (int pass = 0; pass < 2; ++pass) {
        across = content.width() + (down ? vbar : 0) > view.width();
        down = content.height() + (across ? hbar : 0) > view.height();
    }
    const QSize withBars = content + QSize(down ? vbar : 0, across ? hbar : 0);
    scroll->setMinimumSize(0, 0);
    scroll->setMaximumSize(withBars);
    layout()->setSizeConstraint(QLayout::SetMinAndMaxSize);
    layout()->activate();
    resize(withBars.boundedTo(view) + around);
}

void CKestrelDlg::WireSignals()
{
    connect(&m_SaveTimer, &QTimer::timeout, this, [this] { m_Logic->OnDeferredSave(); });
    connect(m_Ui->adjustButton, &QPushButton::clicked, this, [this] { m_Logic->OnAdjust(); });
    connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this, [this] { ShowAbout(); });
    WireClients();
    WireCameraControls(*this);
    m_pCapture = WireCapture(*this);
}

bool CKestrelDlg::Initialize(std::unique_ptr<CameraSwitchOn> switchedOn)
{
    m_Logic->UseCameraSwitchedOn(std::move(switchedOn));
    bool up = false;
    {
        // The camera's start-up waits (about 2 s) keep the window painting, so it appears while
        // the camera is still being programmed. Input, client messages and signals wait for the
        // event loop, as they would during a plain sleep; a close asked meanwhile too.
        m_StartingUp = true;
        const WaitFillerScope paintDuringWaits(PaintUntil);
        up = m_Logic->OnInitDialog();
        m_StartingUp = false;
    }
    if (!up)
        return false;
    if (m_CloseAskedInStartUp)
        QTimer::singleShot(0, this, [this] {
            if (!m_Ended)
                m_Logic->OnCloseRequest();
        });
    // After the settings are loaded: the rules and the overlay's state come from them.
    m_Framing = std::make_unique<FramingAssistant>(m_Logic->Context(), framingOptions);
    WireFraming(*this);
    ShowFramingHint();
    TimingMark("window ready");
    return true;
}

// ---- Framing assistant -----------------------------------------------------------------------

void CKestrelDlg::OnAimingAction()
{
    if (m_Framing)
        m_Framing->OnAimingAction();
}

void CKestrelDlg::OnCaptureStarted()
{
    if (m_Framing)
        m_Framing->OnCaptureStarted();
}

void CKestrelDlg::TakePreviewFrame(const uint8_t* liveFrame)
{
    if (!m_Framing)
        return;
    if (m_Framing->OnPreviewFrame(m_Display != nullptr ? liveFrame : nullptr))
        // "Capture when framed": the still is taken as "&CAPTURE" takes it, once this tick is over.
        QTimer::singleShot(0, this, [this] {
            auto* capture = qobject_cast<QAbstractButton*>(m_Controls->Widget(IDC_CAPTURE));
            if (capture != nullptr && Context().window.m_ControlsHidden == 0 && !m_Ended)
                capture->click();
        });
    ShowFramingHint();
}

void CKestrelDlg::ShowFramingHint()
{
    auto* label = m_Ui->framingHint;
    if (m_Framing)
        m_Framing->HintLineInto(m_HintLine);
    else
        m_HintLine.clear();
    // One line: a text longer than the window is cut with an ellipsis; the tooltip has it whole.
    const int room = label->contentsRect().width() - 2 * label->indent();
    // Each preview tick asks again; the label changes only when the line or its room does.
    if (m_HintShown && m_HintLine == m_ShownHintLine && room == m_ShownHintRoom)
        return;
    m_HintShown = true;
    m_ShownHintLine = m_HintLine;
    m_ShownHintRoom = room;
    const QString text = QString::fromStdString(m_HintLine);
    const QString shown = label->fontMetrics().elidedText(text, Qt::ElideRight, std::max(room, 0));
    if (label->text() != shown)
        label->setText(shown);
    if (label->toolTip() != text)
        label->setToolTip(text);
}

void CKestrelDlg::Run()
{
    if (m_Ended)
        return;
    QEventLoop loop;
    connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
    loop.exec();
}

// ---- Keys and closing ----------------------------------------------------------------------

void CKestrelDlg::accept()
{
    m_Logic->OnOK();
}

void CKestrelDlg::reject()
{
    if (!m_Ended)
        m_Logic->OnCancel();
}

void CKestrelDlg::closeEvent(QCloseEvent* event)
{
    event->ignore();
    if (m_StartingUp)
        m_CloseAskedInStartUp = true;
    else if (!m_Ended)
        m_Logic->OnCloseRequest();
}

void CKestrelDlg::FitToFrame()
{
    if (frameGeometry().size() - size() != m_FittedFrame)
        FitToScreen();
}

void CKestrelDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FitToFrame();
    if (!m_ScreenWatched && windowHandle() != nullptr) {
        m_ScreenWatched = true;
        connect(windowHandle(), &QWindow::screenChanged, this, [this] { FitToScreen(); });
    }
}

void CKestrelDlg::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    FitToFrame();
}

void CKestrelDlg::CloseNow()
{
    // During the start-up the close waits for its end, as the operator's does: on Windows the
    // console's Ctrl+C arrives as a posted call, which the start-up's waits run. There it waits
    // behind the clients' requests that came before it, so a client registered then is told.
#ifdef _WIN32
    if (m_StartingUp) {
        OnClientMessage(STATION_CLOSE_REQUEST, nullptr);
        return;
    }
#endif
    if (m_StartingUp)
        m_CloseAskedInStartUp = true;
    else if (!m_Ended)
        m_Logic->OnClose();
}

bool CKestrelDlg::focusNextPrevChild(bool next)
{
    // Tab and Shift+Tab go through the controls that take the focus in the order the window
    // shows them, top to bottom and, on one line, left to right, whatever is shown at the time
    // (the live controls or the review) and wherever the crop put the column. The image buttons
    // take the focus by Tab only (.ui), so a click on one leaves the focus where it was. Every
    // radio button is a stop of its own, where Qt keeps one per group: the arrow keys aim the
    // camera, so Tab and Space are how the keyboard chooses "Flash On" or "Yes".
    auto tabStop = [](const QWidget* w) {
        return (w->focusPolicy() & Qt::TabFocus) != 0 ||
               (qobject_cast<const QRadioButton*>(w) != nullptr && w->focusPolicy() != Qt::NoFocus);
    };
    std::vector<QWidget*> order;
    for (QWidget* w : findChildren<QWidget*>())
        if (w->window() == this && w->isVisibleTo(this) && w->isEnabled() && tabStop(w))
            order.push_back(w);
    if (order.empty())
        return false;
    auto place = [this](const QWidget* w) {
        const QPoint p = w->mapTo(this, QPoint(0, 0));
        return std::pair{p.y(), p.x()};
    };
    std::stable_sort(order.begin(), order.end(),
                     [&place](const QWidget* a, const QWidget* b) { return place(a) < place(b); });
    const auto current = std::find(order.begin(), order.end(), focusWidget());
    size_t index = 0;
    if (current != order.end()) {
        const size_t at = static_cast<size_t>(current - order.begin());
        index = next ? (at + 1) % order.size() : (at + order.size() - 1) % order.size();
    } else if (!next) {
        index = order.size() - 1;
    }
    order[index]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void CKestrelDlg::contextMenuEvent(QContextMenuEvent* event)
{
    if (m_AboutText.empty())
        return;
    QMenu menu(this);
    menu.addAction(QString::fromStdString(m_AboutText), this, [this] { ShowAbout(); });
    menu.exec(event->globalPos());
}

void CKestrelDlg::ShowAbout()
{
    CAboutDlg::Show(this);
}

// ---- Window services -----------------------------------------------------------------------

WindowRect CKestrelDlg::OuterRect() const
{
    const QRect r = frameGeometry();
    return {r.left(), r.top(), r.width(), r.height()};
}

void CKestrelDlg::MoveWindowTo(int left, int top)
{
    move(left, top);
}

void CKestrelDlg::LayOutAroundPicture(int width, int height)
{
    m_Ui->pictureArea->setFixedSize(width, height);
    m_Ui->cameraStartingLabel->setGeometry(0, 0, width, height);
    FitToScreen();
}

void CKestrelDlg::ShowWindow(bool visible)
{
    setVisible(visible);
}

void CKestrelDlg::SetTopmost()
{
    if (!(windowFlags() & Qt::WindowStaysOnTopHint)) {
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
        show();
    }
    raise();
}

void CKestrelDlg::InvalidateWindow()
{
    update();
}

void CKestrelDlg::AddAboutItem(const std::string& text)
{
    m_AboutText = text;
}

void CKestrelDlg::GetScreenSize(int* width, int* height) const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect r = screen != nullptr ? screen->geometry() : QRect(0, 0, 1024, 768);
    *width = r.width();
    *height = r.height();
}

WindowRect CKestrelDlg::ScreenRect() const
{
    const QScreen* s = screen();
    if (s == nullptr)
        return MainWindowHost::ScreenRect();
    const QRect r = s->availableGeometry();
    return {r.left(), r.top(), r.width(), r.height()};
}

void CKestrelDlg::SetTimer(int periodMs)
{
    m_Timer.Start(periodMs);
}

void CKestrelDlg::KillTimer()
{
    m_Timer.Stop();
}

void CKestrelDlg::CreatePreviewChild(const uint8_t* liveFrame)
{
    delete m_Display;
    // The child fills the picture area at the client origin, which is as large as the crop: it
    // paints the crop rectangle there at 1:1.
    m_Display = new CDisplayWindow(m_Ui->pictureArea, Context().settings.capture, Context().window, Context().status,
                                   liveFrame, m_CropPixels.data());
    m_Ui->pictureArea->layout()->addWidget(m_Display);
    m_Controls->Register(IDC_PREVIEW, m_Display);
    m_Display->overLiveShown = [this] { return m_Framing && m_Framing->ShouldPaintOverlay(); };
    m_Display->paintOverLive = [this](QPainter& painter) {
        if (m_Framing && m_Framing->ShouldPaintOverlay())
            PaintFramingOverlay(painter, m_Framing->Guides(), m_Framing->Verdict());
    };
    m_Display->show();
    m_Ui->cameraStartingLabel->raise();  // over the picture until its first frame
}

void CKestrelDlg::InvalidatePreview()
{
    if (m_Display != nullptr)
        m_Display->update();
}

bool CKestrelDlg::RunPasswordDialog(const std::function<bool(const std::string&)>& matches)
{
    if (passwordHook) {
        std::string entered;
        return passwordHook(&entered) && matches(entered);
    }
    return CPass::AskForPassword(this, matches);
}

bool CKestrelDlg::SheetIsOpen() const
{
    return m_Sheet->IsOpen();
}

void CKestrelDlg::OpenSheet(bool withAutoPositionPage)
{
    m_Sheet->Open(withAutoPositionPage);
}

WindowRect CKestrelDlg::SheetRect() const
{
    QRect r = m_Sheet->frameGeometry();
    // Before the sheet is first on screen the window system has not told its frame yet; it gets
    // the same frame as the main window.
    if (r == m_Sheet->geometry())
        r = r.marginsAdded(
            QMargins(geometry().left() - frameGeometry().left(), geometry().top() - frameGeometry().top(),
                     frameGeometry().right() - geometry().right(), frameGeometry().bottom() - geometry().bottom()));
    return {r.left(), r.top(), r.width(), r.height()};
}

void CKestrelDlg::MoveSheetTo(int left, int top)
{
    m_Sheet->move(left, top);
}

void CKestrelDlg::RaiseSheet()
{
    m_Sheet->show();
    m_Sheet->raise();
    m_Sheet->activateWindow();
}

// Saves asked for by hide messages wait this long, so a burst of them costs one save and the
// window stays responsive; the close sequence saves whatever is still pending.
constexpr int DEFERRED_SAVE_MS = 250;

bool CKestrelDlg::DeferSave()
{
    if (!m_SaveTimer.isActive())
        m_SaveTimer.start(DEFERRED_SAVE_MS);
    return true;
}

void CKestrelDlg::ShowStatus(const std::string& text)
{
    m_StatusLine->Show(text);
}

void CKestrelDlg::EndDialog()
{
    m_Ended = true;
    m_Timer.Stop();
    m_SaveTimer.stop();
    // The close sequence saved the settings as the sheet's pages left them: an open sheet goes
    // as by its OK.
    if (m_Sheet->IsOpen())
        m_Sheet->accept();
    done(0);
}

void CKestrelDlg::ExitProcess(int code)
{
    if (exitHook) {
        exitHook(code);
        return;
    }
    std::fflush(nullptr);
    std::_Exit(code);
}
