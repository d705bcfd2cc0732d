// The one-line status strip at the bottom of a file-class client (object name "1003").
#pragma once
#include <QColor>
#include <QString>
#include <QWidget>

namespace ui {

class StatusLine : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMainTextLimit = 78;  // applied when 80 or more characters arrive
    static constexpr int kShortTextLimit = 8;

    explicit StatusLine(QWidget* parent = nullptr);

    // The rules of SetStatusText: returns 1 when the line was updated (and repaints), 0 when
    // only an unchanged short text was given.
    int setTexts(const QString& mainText, const QString& shortText);

    QString mainText() const { return main_; }
    QString shortText() const { return short_; }
    QString savedText() const { return saved_; }

    void setColors(const QColor& foreground, const QColor& background);
    QColor foreground() const { return foreground_; }
    QColor background() const { return background_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect shortField() const;

    QString main_;
    QString short_;
    QString saved_;
    QColor foreground_{Qt::black};
    QColor background_{201, 237, 201};
};

// Writes the texts to the status line child of `client`; 0 when the client has none.
int SetStatusText(QWidget* client, const QString& mainText, const QString& shortText);

}  // namespace ui
