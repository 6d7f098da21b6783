#pragma once

// Helpers for tests that drive a real window: waiting on the event loop and answering the
// modal dialogs the window puts up.
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace cw::test {

// Spins the event loop until done() holds; a generous limit turns a hang into a failure.
inline void WaitFor(const std::function<bool()>& done) {
    QEventLoop loop;
    QTimer poll;
    QElapsedTimer waited;
    waited.start();
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || waited.elapsed() > 60000)
            loop.quit();
    });
    poll.start(10);
    if (!done())
        loop.exec();
    EXPECT_TRUE(done()) << "gave up waiting after a minute";
}

// Answers every modal dialog of type T that comes up while it lives, counting them. The
// answer must close the dialog.
template <typename T> class TModalAnswers {
public:
    explicit TModalAnswers(std::function<void(T*)> answer) {
        QObject::connect(&Poll_, &QTimer::timeout, [this, answer] {
            if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
                ++Count;
                answer(dialog);
            }
        });
        Poll_.start(5);
    }
    int Count = 0;

private:
    QTimer Poll_;
};

} // namespace cw::test
