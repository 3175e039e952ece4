/*
 * Registers the theme and language resources once, however often it is called.
 */
#include "resources.h"

#include <QtGlobal>

static void initOnce()
{
    Q_INIT_RESOURCE(theme);
    Q_INIT_RESOURCE(language);
}

void InitVx9Resources()
{
    static const bool done = (initOnce(), true);
    Q_UNUSED(done);
}
