#pragma once

#include <QWidget>

namespace widgets {

class DBTableView;

// The footer row under a table view's rows: a summary cell under each column that counts, drawn
// in the view's footer style and scrolled with the columns.
class DBGridFooter : public QWidget {
    Q_OBJECT

public:
    explicit DBGridFooter(DBTableView* view);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DBTableView* m_view;
};

} // namespace widgets
