#pragma once

#include <QApplication>

// The application object.
class App : public QApplication {
    Q_OBJECT
public:
    App(int& argc, char** argv);
};
