#include <QCoreApplication>
#include <gtest/gtest.h>

// The tests answer D-Bus calls (a fake portal) and start processes: they need Qt's
// application object.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
