#include "ui/desktop/QtFileDialog.h"
#include "ui/UILanguage.h"
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QTreeView>

namespace {

constexpr int kDateColumn = 3;

// The file model's dates in the user's language (Qt writes them in the
// system's).
class CDatesInLanguage : public QIdentityProxyModel {
public:
    explicit CDatesInLanguage(QLocale locale) : m_locale(std::move(locale)) {}

    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || index.column() != kDateColumn || !files)
            return QIdentityProxyModel::data(index, role);
        return m_locale.toString(files->lastModified(mapToSource(index)), QLocale::ShortFormat);
    }

private:
    QLocale m_locale;
};

}  // namespace

CQtFileDialog::CQtFileDialog(QWidget* parent, const QString& title, const QString& folder, const QString& filters)
    : QFileDialog(parent, title, folder, filters)
{
    // A dialog of the desktop's own has no detail view of ours.
    auto* details = findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!details) return;
    setProxyModel(new CDatesInLanguage(QLocale(QString::fromStdWString(CLanguageManager::GetInstance()->GetLangID()))));
    // The name takes the room left (a long one is shortened in its middle).
    QHeaderView* header = details->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
}
