#include "base/CProgressDlg.h"

#include "base/Ui.h"

#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QScreen>
#include <climits>

int CProgressDlg::running_ = 0;

CProgressDlg::~CProgressDlg()
{
    close();
}

void CProgressDlg::close()
{
    if (counted_) {
        counted_ = false;
        --running_;
    }
    if (!window_)
        return;
    delete window_.data();
    // The window took the activation when it showed; without this the
    // keyboard would reach no window until a click.
    reactivate(owner_.data());
}

QDialog* CProgressDlg::window() const
{
    return window_.data();
}

void CProgressDlg::start(QWidget* owner, qint64 total)
{
    close();
    counted_ = true;
    ++running_;
    total_ = total < 0 ? 0 : total;
    step_ = total_ / 10;
    accumulated_ = 0;
    position_ = 0;
    shift_ = 0;
    while ((total_ >> shift_) > INT_MAX)
        ++shift_;

    QWidget* top = owner ? owner->window() : nullptr;
    owner_ = top ? top : modalOwner();
    // A caption without a system menu: the window cannot be closed by the user.
    auto* w = new QDialog(top, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    w->setObjectName(QStringLiteral("progressDialog168"));
    w->setWindowTitle(QStringLiteral("Vandrel  Tabrix"));
    w->setModal(false);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    bar_ = new QProgressBar(w);
    bar_->setObjectName(QStringLiteral("progress1061"));
    bar_->setTextVisible(false);
    bar_->setRange(0, int(total_ >> shift_));
    bar_->setValue(0);
    auto* layout = new QHBoxLayout(w);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(bar_);
    w->setFixedSize(166, 34);
    window_ = w;

    const QRect over = top ? top->frameGeometry()
                           : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                               : QRect(0, 0, 800, 600));
    w->move(over.center() - QPoint(w->width() / 2, w->height() / 2));
    w->show();
    w->activateWindow();
    // Let the window appear before the work starts; later moves of the bar
    // repaint it directly. User input waits until the operation is over.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
}

void CProgressDlg::moveStep()
{
    // A step of 0 (totals below ten) never moves the bar.
    accumulated_ = 0;
    if (step_ == 0)
        return;
    position_ += step_;
    if (position_ > total_)
        position_ = total_;
    showPosition();
}

void CProgressDlg::showPosition()
{
    if (bar_ && window_)
        bar_->setValue(int(position_ >> shift_));
}

void CProgressDlg::finish()
{
    position_ = total_;
    showPosition();
    close();
    bar_ = nullptr;
    step_ = std::numeric_limits<qint64>::max();
    accumulated_ = 0;
}
