/* A plugin that sets vehicle model rules from the initialise event, as a
 * game mode would: first it checks a few slot answers on model 131 and
 * resets them, then it sets one weapon rule (weapon 22, field 25, 7) and 25
 * vehicle rules, model 236 fields 1 to 5 before model 130 fields 1 to 20,
 * each to field + 0.5. It writes "rules.txt" in the
 * server's working folder: a "FAIL <check>" line for every answer that is
 * not as expected, then "rules set". */
#include "tests/plugins/test_plugin.h"

#define ZORV_CHECK_FILE "rules.txt"
#include "tests/plugins/plugin_checks.h"

static PluginFunctionTable* g_pFuncs;

static void CheckAnswers(void) {
    PluginFunctionTable* f = g_pFuncs;
    /* The f64 arguments and results cross the interface as two words. */
    CHECK(f->GetModelRule(130, 1) == 1700.0);
    CHECK(f->GetModelRule(131, 1) == 0.0);
    CHECK(f->SetModelRule(131, 12, 7.9) == 1);
    CHECK(f->GetModelRule(131, 12) == 7.0);
    CHECK(f->IsModelRuleSet(131, 12) == 1);
    CHECK(f->SetModelRule(131, 12, -1.0) == 1);
    CHECK(f->GetModelRule(131, 12) == 4294967295.0);
    CHECK(f->SetModelRule(131, 2, 0.25) == 1);
    CHECK(f->GetModelRule(131, 2) == 0.25);
    CHECK(f->SetModelRule(100, 1, 1.0) == 1);
    CHECK(f->IsModelRuleSet(100, 1) == 0);
    CHECK(f->ResetModelRules(131) == 1);
    CHECK(f->IsModelRuleSet(131, 12) == 0);
    CHECK(f->GetVehicleRule(1, 1) == 0.0);
}

static int32_t ZORV_CDECL OnServerInitialise(void) {
    CheckAnswers();
    CHECK(g_pFuncs->SetWeaponDataValue(22, 25, 7.0) == 1);
    for (int32_t field = 1; field <= 5; field++) {
        g_pFuncs->SetModelRule(236, field, field + 0.5);
    }
    for (int32_t field = 1; field <= 20; field++) {
        g_pFuncs->SetModelRule(130, field, field + 0.5);
    }
    Write("rules set");
    return 1;
}

ZORV_TEST_PLUGIN_ENTRY {
    (void)info;
    g_pFuncs = functions;
    callbacks->OnServerInitialise = OnServerInitialise;
    return 1;
}
