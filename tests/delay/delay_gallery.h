#pragma once

// Screenshots of the time-alignment screens with the real skin, in the
// language that is current (g_Language and the installed translator):
// the panel over the main window's background with the default speaker
// types and output 0 selected, the delay adjustment dialog with two linked
// groups, the open link menu, and the single delay editor (which no screen
// creates; the theme has no pictures for it) on output 2 in milliseconds. The device image and the link groups are
// put back afterwards.

#include <QImage>
#include <QString>
#include <QStringList>

QImage RenderDelayPanel();
// The panel with its unit list open.
QImage RenderDelayUnitList();
QImage RenderDelayDialog();
QImage RenderDelayLinkMenu();
QImage RenderDelayForm();

// Writes them as delay-panel-<tag>.png, delay-unitlist-<tag>.png,
// delay-dialog-<tag>.png,
// delay-linkmenu-<tag>.png and delay-form-<tag>.png into dir; returns the
// files written.
QStringList SaveDelayGallery(const QString &dir, const QString &tag);
