#pragma once

// Screenshots of the time-alignment screens with the real skin, in the
// language that is current (g_Language and the installed translator):
// the panel over the main window's background with the default speaker
// types and output 0 selected, the delay adjustment dialog with two linked
// groups, and the open link menu. The device image and the link groups are
// put back afterwards.

#include <QImage>
#include <QString>
#include <QStringList>

QImage RenderDelayPanel();
QImage RenderDelayDialog();
QImage RenderDelayLinkMenu();

// Writes the three as delay-panel-<tag>.png, delay-dialog-<tag>.png and
// delay-linkmenu-<tag>.png into dir; returns the files written.
QStringList SaveDelayGallery(const QString &dir, const QString &tag);
