// Validates glTF files with the Khronos glTF validator and prints one summary line per
// file; with --json, the validator's whole report as JSON instead. Files referenced by
// URI are read relative to the file, so a .gltf's textures are checked too. The exit
// status is 1 when any file has an error (or cannot be read or validated), else 0.
//
//   node validate.mjs [--json] FILE...
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const validator = require('gltf-validator');

const args = process.argv.slice(2);
const json = args[0] === '--json';
const files = json ? args.slice(1) : args;
if (files.length === 0) {
  console.error('usage: node validate.mjs [--json] FILE...');
  process.exit(2);
}

let failed = false;
for (const file of files) {
  try {
    const bytes = new Uint8Array(await readFile(file));
    const report = await validator.validateBytes(bytes, {
      uri: path.basename(file),
      maxIssues: 0,
      writeTimestamp: false,
      externalResourceFunction: (uri) =>
        readFile(path.resolve(path.dirname(file), decodeURIComponent(uri))).then((b) => new Uint8Array(b)),
    });
    const { numErrors, numWarnings, numInfos, numHints } = report.issues;
    if (numErrors > 0) failed = true;
    if (json) {
      console.log(JSON.stringify(report, null, 2));
    } else {
      console.log(`${file}: ${numErrors} errors, ${numWarnings} warnings, ${numInfos} infos, ${numHints} hints`);
      for (const m of report.issues.messages.filter((m) => m.severity === 0)) {
        console.log(`  error ${m.code} at ${m.pointer ?? m.offset ?? ''}: ${m.message}`);
      }
    }
  } catch (e) {
    failed = true;
    console.log(`${file}: cannot be validated: ${e}`);
  }
}
process.exit(failed ? 1 : 0);
