// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QWidget>

namespace app {

// An image control: draws its picture stretched into its own rectangle with the
// proportions kept, either anchored at the top-left corner or centred. It holds no
// behaviour of its own; the window handles its clicks and drags.
class PictureBox : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(bool centred, QWidget *parent = nullptr);

    void setPicture(const QImage &picture);
    const QImage &picture() const { return m_picture; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QImage m_picture;
    bool m_centred = false;
};

} // namespace app
