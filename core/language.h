#pragma once

#include <QLocale>
#include <QObject>
#include <QTranslator>

// The language switch. Every screen retranslates itself on LanguageChaned().
// English loads the program's translation; Chinese, its source language,
// loads the toolkit's own Chinese (file dialogs, standard buttons) instead.
class SetLanguage : public QObject
{
    Q_OBJECT
public:
    static SetLanguage *instance();

    void setLanguage(int language);   // 1 English, anything else Chinese
    int language() const { return m_language; }

signals:
    void LanguageChaned();

private:
    SetLanguage();
    QTranslator *m_translator;
    QTranslator *m_toolkitTranslator;
    bool m_toolkitLoaded = false;
    int m_language = 0;
};

// The language at start-up: reads "Lang" of ("TQ VX-9", "Setting") into
// g_Language and applies it; 0 follows the given system locale, and any
// value but 0, 1 and 2 is taken as 2. Nothing is written back.
void ApplyStartupLanguage(const QLocale &system = QLocale::system());

// Whether the interface is English. Only 1 loads the English translation;
// every other value leaves the Chinese source texts, and the pictures that
// carry captions go with the texts.
bool IsEnglishUi();
