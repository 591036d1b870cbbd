// SPDX-License-Identifier: GPL-3.0-or-later
// Zooming the preview by clicks on the half pictures, and dragging it with the left
// mouse button. All bounds are those of Panel4, option strip included.
#include "form2.h"

#include "intake/preview_geometry.h"
#include "picture_box.h"

namespace app {
namespace {

// The smallest preview a zoom step leaves, so it stays visible and clickable.
constexpr QSize kMinimumPreview(16, 16);

} // namespace

QSize TForm2::panelSize() const
{
    return Panel4->size();
}

void TForm2::SetScale(double AScale)
{
    FScale = intake::clampScale(AScale);
    UpdateImagePosition();
}

void TForm2::UpdateImagePosition()
{
    QSize preview = intake::scaledPreviewSize(Image1->picture().size(), FScale);
    // With no picture yet the preview keeps the panel's size rather than collapse to
    // nothing, which a picture loaded later would never undo.
    if (Image1->picture().isNull())
        preview = panelSize();
    preview = preview.expandedTo(kMinimumPreview);
    const QPoint topLeft = intake::clampAfterZoom(Image1->pos(), preview, panelSize());
    Image1->setGeometry(QRect(topLeft, preview));
}

void TForm2::Image2Click()
{
    SetScale(FScale * intake::kZoomOutFactor);
}

void TForm2::Image3Click()
{
    SetScale(FScale * intake::kZoomInFactor);
}

void TForm2::showInPreview(const QImage &picture)
{
    Image1->setPicture(picture);
}

// Pointer positions are global, a frame that does not move with the preview.
void TForm2::Image1MouseDown(Qt::MouseButton button, QPoint pointer)
{
    if (button != Qt::LeftButton)
        return;
    FDragging = true;
    FStartPos = pointer;
    FImageStartPos = Image1->pos();
    Image1->setCursor(Qt::PointingHandCursor);
}

void TForm2::Image1MouseMove(QPoint pointer)
{
    if (!FDragging)
        return;
    Image1->move(intake::dragPosition(FImageStartPos, pointer - FStartPos, Image1->pos(),
                                      Image1->size(), panelSize()));
}

void TForm2::Image1MouseUp(Qt::MouseButton button)
{
    if (button != Qt::LeftButton)
        return;
    FDragging = false;
    Image1->unsetCursor();
}

} // namespace app
