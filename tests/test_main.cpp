/*
 * Runs the tests inside one Qt application object, which the core tests get without widgets, and
 * offscreen unless the environment already names a platform.
 */
#ifdef YAZMIRA_CORE_TESTS
#include <QGuiApplication>
using TestApplication = QGuiApplication; // fonts for documents, no widgets
#else
#include <QApplication>
using TestApplication = QApplication;
#endif

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    TestApplication app(argc, argv);
    TestApplication::setApplicationName(QStringLiteral("Vema Yazmira"));
    return RUN_ALL_TESTS();
}
