#!/usr/bin/env node
// soinsu as an installed command: the WebAssembly program run on the
// process's own streams, with its arguments and its exit status.
'use strict';

require('../soinsu.js')();
