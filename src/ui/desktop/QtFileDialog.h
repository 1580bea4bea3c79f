// Qt's own file dialog as the program shows it: the dates of its detail view
// in the user's language (its words come from Qt's translations), and its
// size, type and date columns as wide as what they show.
#pragma once
#include <QFileDialog>

class CQtFileDialog : public QFileDialog {
public:
    CQtFileDialog(QWidget* parent, const QString& title, const QString& folder, const QString& filters = {});
};
