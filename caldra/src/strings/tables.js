// The string tables merged into one dictionary per locale, in the areas' fixed order; the
// locale dictionary lists "en" first, which is also the language select's order.
import enAssistant from './en/assistant.js';
import enCircuitSvg from './en/circuit_svg.js';
import enDebugger from './en/debugger.js';
import enDevice from './en/device.js';
import enDom from './en/dom.js';
import enExamples from './en/examples.js';
import enFrame from './en/frame.js';
import enGenerators from './en/generators.js';
import enHardware from './en/hardware.js';
import enPredict from './en/predict.js';
import enStateViews from './en/state_views.js';
import enUpdate from './en/update.js';
import enVerdictView from './en/verdict_view.js';
import enVisualEdit from './en/visual_edit.js';
import enCompileView from './en/compile_view.js';
import enCritiqueView from './en/critique_view.js';
import enEstimateView from './en/estimate_view.js';
import enFlags from './en/flags.js';
import enNovelty from './en/novelty.js';
import enRewriteView from './en/rewrite_view.js';
import enRules from './en/rules.js';
import enShortcutsView from './en/shortcuts_view.js';
import enVersions from './en/versions.js';
import enWorkbench from './en/workbench.js';
import enConverge from './en/converge.js';
import enGallery from './en/gallery.js';
import enStudy from './en/study.js';
import enTaste from './en/taste.js';
import enCourse from './en/course.js';
import zhAssistant from './zh-CN/assistant.js';
import zhCircuitSvg from './zh-CN/circuit_svg.js';
import zhDebugger from './zh-CN/debugger.js';
import zhDevice from './zh-CN/device.js';
import zhDom from './zh-CN/dom.js';
import zhExamples from './zh-CN/examples.js';
import zhFrame from './zh-CN/frame.js';
import zhGenerators from './zh-CN/generators.js';
import zhHardware from './zh-CN/hardware.js';
import zhPredict from './zh-CN/predict.js';
import zhStateViews from './zh-CN/state_views.js';
import zhUpdate from './zh-CN/update.js';
import zhVerdictView from './zh-CN/verdict_view.js';
import zhVisualEdit from './zh-CN/visual_edit.js';
import zhCompileView from './zh-CN/compile_view.js';
import zhCritiqueView from './zh-CN/critique_view.js';
import zhEstimateView from './zh-CN/estimate_view.js';
import zhFlags from './zh-CN/flags.js';
import zhNovelty from './zh-CN/novelty.js';
import zhRewriteView from './zh-CN/rewrite_view.js';
import zhRules from './zh-CN/rules.js';
import zhShortcutsView from './zh-CN/shortcuts_view.js';
import zhVersions from './zh-CN/versions.js';
import zhWorkbench from './zh-CN/workbench.js';
import zhConverge from './zh-CN/converge.js';
import zhGallery from './zh-CN/gallery.js';
import zhStudy from './zh-CN/study.js';
import zhTaste from './zh-CN/taste.js';
import zhCourse from './zh-CN/course.js';

// Every area of the page, in merge order; an area whose panel is not built yet has no table.
export const AREA_ORDER = [
  'assistant', 'circuit_svg', 'compile_view', 'converge', 'course', 'critique_view', 'debugger', 'device',
  'dom', 'estimate_view', 'examples', 'flags', 'frame', 'gallery', 'generators', 'hardware', 'novelty',
  'predict', 'rewrite_view', 'rules', 'shortcuts_view', 'state_views', 'study', 'taste', 'update',
  'verdict_view', 'versions', 'visual_edit', 'workbench',
];

export const TABLES = {
  en: {
    assistant: enAssistant,
    circuit_svg: enCircuitSvg, debugger: enDebugger, device: enDevice, dom: enDom, examples: enExamples, frame: enFrame,
    generators: enGenerators, hardware: enHardware, predict: enPredict, state_views: enStateViews,
    update: enUpdate, verdict_view: enVerdictView, visual_edit: enVisualEdit,
    compile_view: enCompileView, critique_view: enCritiqueView, estimate_view: enEstimateView, flags: enFlags,
    novelty: enNovelty, rewrite_view: enRewriteView, rules: enRules, shortcuts_view: enShortcutsView,
    versions: enVersions,
    workbench: enWorkbench,
    converge: enConverge, gallery: enGallery, study: enStudy, taste: enTaste,
    course: enCourse,
  },
  'zh-CN': {
    assistant: zhAssistant,
    circuit_svg: zhCircuitSvg, debugger: zhDebugger, device: zhDevice, dom: zhDom, examples: zhExamples, frame: zhFrame,
    generators: zhGenerators, hardware: zhHardware, predict: zhPredict, state_views: zhStateViews,
    update: zhUpdate, verdict_view: zhVerdictView, visual_edit: zhVisualEdit,
    compile_view: zhCompileView, critique_view: zhCritiqueView, estimate_view: zhEstimateView, flags: zhFlags,
    novelty: zhNovelty, rewrite_view: zhRewriteView, rules: zhRules, shortcuts_view: zhShortcutsView,
    versions: zhVersions,
    workbench: zhWorkbench,
    converge: zhConverge, gallery: zhGallery, study: zhStudy, taste: zhTaste,
    course: zhCourse,
  },
};

export const LOCALE_NAMES = { en: 'English', 'zh-CN': '简体中文' };

// One locale's tables as one dictionary; `_meta` is the first table's, without its area.
export function mergeTables(tables) {
  const dictionary = {};
  let meta = null;
  for (const area of AREA_ORDER) {
    const table = tables[area];
    if (!table) continue;
    for (const [key, text] of Object.entries(table)) {
      if (key === '_meta') meta = meta ?? { locale: table._meta.locale, translation: table._meta.translation };
      else dictionary[key] = text;
    }
  }
  dictionary._meta = meta ?? { locale: '', translation: '' };
  return dictionary;
}

export const LOCALES = Object.fromEntries(Object.entries(TABLES).map(([code, tables]) => [code, mergeTables(tables)]));
