// The device's store (IndexedDB): the board's runs and the page's unsent games, kept so that
// a reload, a crash or a lost server loses none of them.

// The board's: pending, runs waiting to be sent; runs, runs sent, with what the server said
// of them; best, the player's own best games, recordings included.
let opened = null;
function store() {
  if (!opened) {
    opened = new Promise((resolve, reject) => {
      const request = indexedDB.open("skyscree-board", 1);
      request.onupgradeneeded = () => {
        const db = request.result;
        db.createObjectStore("pending", { keyPath: "session" });
        db.createObjectStore("runs", { keyPath: "id" });
        db.createObjectStore("best", { keyPath: "key", autoIncrement: true });
      };
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
  }
  return opened;
}

async function kept(name, change) {
  const db = await store();
  return new Promise((resolve, reject) => {
    const transaction = db.transaction(name, change ? "readwrite" : "readonly");
    let answer;
    const request = change ? change(transaction.objectStore(name)) : transaction.objectStore(name).getAll();
    if (request) request.onsuccess = () => { answer = request.result; };
    transaction.oncomplete = () => resolve(answer);
    transaction.onerror = () => reject(transaction.error);
  });
}
export const all = (name) => kept(name, null);
export const put = (name, value) => kept(name, (s) => s.put(value));
export const remove = (name, key) => kept(name, (s) => s.delete(key));

// The one object store NAME of the device's database DATABASE (made with OPTIONS the first
// time), as a function: given change(store), which returns its request, it gives that
// request's result once the change is written.
export function oneStore(database, name, options) {
  let opened = null;
  return (change) => {
    if (!opened) {
      opened = new Promise((resolve, reject) => {
        const request = indexedDB.open(database, 1);
        request.onupgradeneeded = () => request.result.createObjectStore(name, options);
        request.onsuccess = () => resolve(request.result);
        request.onerror = () => reject(request.error);
      });
    }
    return opened.then((db) => new Promise((resolve, reject) => {
      const transaction = db.transaction(name, "readwrite");
      const request = change(transaction.objectStore(name));
      transaction.oncomplete = () => resolve(request.result);
      transaction.onerror = () => reject(transaction.error);
    }));
  };
}

// The page's: each session's latest finished game not yet handed to the board, by session.
export const unsentStore = oneStore("skyscree-page", "unsent", { keyPath: "session" });
