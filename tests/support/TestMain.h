#pragma once

// KOLVAR_TEST_MAIN(TestClass): runs a Qt Test suite under the program's own application object,
// so an exception that escapes a handler reaches the error box as it does in the program.
#include "app/KolvarApplication.h"

#include <QTest>

#define KOLVAR_TEST_MAIN(TestObject)                      \
    int main(int argc, char **argv)                       \
    {                                                     \
        KolvarApplication app(argc, argv);                \
        TestObject test;                                  \
        QTEST_SET_MAIN_SOURCE_PATH                        \
        return QTest::qExec(&test, argc, argv);           \
    }
